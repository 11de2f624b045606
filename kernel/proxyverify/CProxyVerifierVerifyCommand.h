#pragma once

// One proxy check: a single-thread free command that checks a copy of the
// proxy taken when the check starts and reports to the caller's callback,
// unless the verifier was cancelled by then. DoWork on the command's thread;
// the rest on the owning thread.

#include "foundation/command/CommandCreatorT.h"
#include "foundation/command/SimpleSingleThreadFreeCommandT.h"
#include "kernel/proxy/ProxyInfoRecord.h"
#include "kernel/proxyverify/IProxyVerifier.h"
#include "platform/com/ComPtr.h"

class CProxyVerifier;

inline constexpr GUID PROXY_VERIFIER_VERIFY_COMMAND_GUID =
    tessary::platform::MakeGuid("{86E25626-1553-4D5E-BA31-29418B6C6D43}");

using CProxyVerifierVerifyCommandBase = QzGlobal::CSimpleSingleThreadFreeCommandCallbackT<
    PROXY_VERIFIER_VERIFY_COMMAND_GUID, IProxyVerifierVerifyCallback,
    &IProxyVerifierVerifyCallback::Complete, IProxyVerifier>;

class CProxyVerifierVerifyCommand final
    : public CProxyVerifierVerifyCommandBase,
      public QzGlobal::CCommandCreatorT<CProxyVerifierVerifyCommand> {
 public:
  CProxyVerifierVerifyCommand(CProxyVerifier* verifier, ie_proxy_info proxy);

  HRESULT DoWork() override;
  void InvokeCallback(HRESULT result) override;

 private:
  // Immutable after construction; the verifier lives until the command is deleted.
  const tessary::platform::ComPtr<IProxyVerifier> verifier_;
  const ie_proxy_info proxy_;
};
