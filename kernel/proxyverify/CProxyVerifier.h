#pragma once

// The kernel's proxy verifier (IProxyVerifier) for one proxy: each
// VerifyAsync runs one check on a thread of its own through the command
// manager; checks may overlap. Cancel silences every check of this verifier
// from then on, running ones included (they still run to their end).
// Owning thread only.

#include <span>

#include "kernel/proxy/IProxyInfo.h"
#include "kernel/proxyverify/IProxyVerifier.h"
#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzGlobal {
class CCommandMgr;
}

class CProxyVerifier : public tessary::platform::ObjectRoot, public IProxyVerifier {
 public:
  using Object = tessary::platform::ComObject<CProxyVerifier>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // What ITessary::CreateProxyVerifier answers: E_INVALIDARG for a null proxy
  // or out pointer, or an out pointer that holds one; E_FAIL when the object
  // cannot be made. The verifier holds `kernel` and checks through `commands`.
  static HRESULT Create(IUnknown* kernel, QzGlobal::CCommandMgr* commands, IProxyInfo* proxy,
                        IProxyVerifier** out);

  HRESULT VerifyAsync(IProxyVerifierVerifyCallback* callback, ULONG cookie) override;
  HRESULT Cancel() override;

  bool IsCancelled() const { return cancelled_ != 0; }

 protected:
  CProxyVerifier(IUnknown* kernel, QzGlobal::CCommandMgr* commands, IProxyInfo* proxy)
      : kernel_(kernel), commands_(commands), proxy_(proxy) {}

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Immutable after construction.
  const tessary::platform::ComPtr<IUnknown> kernel_;  // keeps the command manager's owner
  QzGlobal::CCommandMgr* const commands_;
  const tessary::platform::ComPtr<IProxyInfo> proxy_;
  // Owning thread; never reset.
  ULONG cancelled_ = 0;
};
