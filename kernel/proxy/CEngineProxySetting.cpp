/*
 * Lets engine tasks share one engine proxy by keeping the set of tasks that hold it and the values
 * last posted. Apply compares a new wish with those values only while some other task holds on, so
 * once the set is empty any proxy is accepted.
 */
#include "kernel/proxy/CEngineProxySetting.h"

#include "tessary/ResultCodes.h"
#include "kernel/engine/EngineOperations.h"

namespace QzTessary {

namespace {

// Two wishes for "no proxy" agree whatever else they carry.
bool SameEngineProxy(const ie_proxy_info& left, const ie_proxy_info& right) {
  if (left.type != right.type) return false;
  return left.type == kProxyTypeNone || left == right;
}

}  // namespace

CEngineProxySetting& CEngineProxySetting::Instance() {
  static CEngineProxySetting instance(&AQDL_SetProxy);
  return instance;
}

HRESULT CEngineProxySetting::Apply(int32_t engineTaskId, const ie_proxy_info& proxy) {
  owner_.DCheckCalledOnOwningThread();
  // Dropped before the check, so a task that holds the proxy alone can change it. With tasks 7 and
  // 9 holding it, a different wish from 7 is refused and only 9 stays.
  holders_.erase(engineTaskId);
  if (!holders_.empty() && !SameEngineProxy(current_, proxy)) return KRN_E_INVALID_STATE;
  holders_.insert(engineTaskId);
  current_ = proxy;
  poster_(static_cast<uint32_t>(proxy.type), proxy.server.c_str(), proxy.port, proxy.user.c_str(),
          proxy.password.c_str());
  return S_OK;
}

void CEngineProxySetting::Release(int32_t engineTaskId) {
  owner_.DCheckCalledOnOwningThread();
  holders_.erase(engineTaskId);
}

void CEngineProxySetting::Reset() {
  owner_.DCheckCalledOnOwningThread();
  holders_.clear();
}

}  // namespace QzTessary
