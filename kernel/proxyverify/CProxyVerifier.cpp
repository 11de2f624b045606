/*
 * Starts proxy checks for clients and hands them to the command manager. VerifyAsync copies the
 * proxy's fields into a record on the owning thread and moves it into a new command, so later
 * changes to the proxy object do not reach a check already started.
 */
#include "kernel/proxyverify/CProxyVerifier.h"

#include "foundation/command/CommandMgr.h"
#include "kernel/proxy/ProxyInfoRecord.h"
#include "kernel/proxyverify/CProxyVerifierVerifyCommand.h"

using tessary::platform::InterfaceEntry;

std::span<const InterfaceEntry> CProxyVerifier::InterfaceMap() {
  static constexpr InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CProxyVerifier, IProxyVerifier>(),
  };
  return kMap;
}

HRESULT CProxyVerifier::Create(IUnknown* kernel, QzGlobal::CCommandMgr* commands,
                               IProxyInfo* proxy, IProxyVerifier** out) {
  // A pointer already in `*out` is refused rather than overwritten, which would lose the reference
  // it holds.
  if (proxy == nullptr || out == nullptr || *out != nullptr) return E_INVALIDARG;
  if (commands == nullptr) return E_FAIL;
  HRESULT hr = Object::CreateInterface(IID_IProxyVerifier, reinterpret_cast<void**>(out), kernel,
                                       commands, proxy);
  return FAILED(hr) ? E_FAIL : S_OK;
}

HRESULT CProxyVerifier::VerifyAsync(IProxyVerifierVerifyCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  ie_proxy_info record;
  // Fails for a type above 3 before any command is made.
  HRESULT hr = ReadProxyInfoRecord(proxy_.Get(), &record);
  if (FAILED(hr)) return hr;
  std::unique_ptr<CProxyVerifierVerifyCommand> command = CProxyVerifierVerifyCommand::Create(this, std::move(record));
  if (command == nullptr) return E_OUTOFMEMORY;
  // A null callback is allowed: the check runs and reports to no one.
  if (!command->SetCallback(callback, static_cast<IProxyVerifier*>(this), cookie)) return E_INVALIDARG;
  // Ownership of the command passes to the manager.
  return commands_->ExecuteCommand(std::move(command));
}

HRESULT CProxyVerifier::Cancel() {
  owner_.DCheckCalledOnOwningThread();
  // Only sets the flag that IsCancelled reports. VerifyAsync does not look at it, so a check can
  // still be started afterwards.
  cancelled_ = 1;
  return S_OK;
}
