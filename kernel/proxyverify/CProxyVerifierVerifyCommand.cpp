/*
 * DoWork returns what CheckProxy makes of the stored fields; InvokeCallback forwards a result to
 * the base class unless cancelled.
 */
#include "kernel/proxyverify/CProxyVerifierVerifyCommand.h"

#include "kernel/proxyverify/CProxyVerifier.h"
#include "kernel/proxyverify/ProxyCheck.h"

CProxyVerifierVerifyCommand::CProxyVerifierVerifyCommand(CProxyVerifier* verifier,
                                                         ie_proxy_info proxy)
    : verifier_(verifier), proxy_(std::move(proxy)) {}

HRESULT CProxyVerifierVerifyCommand::DoWork() {
  return CheckProxy(proxy_.type, proxy_.server, proxy_.port, proxy_.user, proxy_.password);
}

void CProxyVerifierVerifyCommand::InvokeCallback(HRESULT result) {
  // The member is typed as the interface, but the constructor accepts only a CProxyVerifier, so
  // this downcast holds.
  if (static_cast<CProxyVerifier*>(verifier_.Get())->IsCancelled()) return;
  CProxyVerifierVerifyCommandBase::InvokeCallback(result);
}
