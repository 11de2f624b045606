// The proxy and speed-limit slots of the kernel object.

#include "kernel/proxy/CProxyInfoSetting.h"
#include "kernel/proxy/ie_proxy_setting.h"
#include "kernel/proxyverify/CProxyVerifier.h"
#include "kernel/tessary/CTessary.h"
#include "kernel/tessary/TessaryPropertyIds.h"

namespace QzTessary {

// The caller's pointer must be non-null and hold null, so a reference it already owns is never
// overwritten. The null first argument means that no proxy record is passed to the global function
// of the same name.
HRESULT CTessary::CreateProxyInfoSetting(IProxyInfoSetting** proxy) {
  owningThread_.DCheckCalledOnOwningThread();
  if (proxy == nullptr || *proxy != nullptr) return E_INVALIDARG;
  return ::CreateProxyInfoSetting(nullptr, proxy);
}

// Reads all four system records first, then builds one setting object per protocol. The result is
// all or nothing: either the three outputs each hold a new object, or all three are null and the
// first failure code is returned.
HRESULT CTessary::ReadIeProxy(IProxyInfoSetting** http, IProxyInfoSetting** ftp, IProxyInfoSetting** https) {
  owningThread_.DCheckCalledOnOwningThread();
  if (http == nullptr || ftp == nullptr || https == nullptr) return E_INVALIDARG;
  qz::win32::ie_proxy_setting system;
  ie_proxy_info socks;
  system.get_socks_proxy(socks);
  ie_proxy_info records[3];
  system.get_http_proxy(records[0]);
  system.get_ftp_proxy(records[1]);
  system.get_https_proxy(records[2]);
  IProxyInfoSetting** outs[3] = {http, ftp, https};
  // Values found in the outputs are dropped without a Release. Starting all three at null lets the
  // failure path below tell objects already created from slots the loop has not reached.
  for (IProxyInfoSetting** out : outs) *out = nullptr;
  for (int i = 0; i < 3; ++i) {
    // A protocol without a proxy of its own goes through the SOCKS one.
    const ie_proxy_info& record = records[i].type == kProxyTypeNone ? socks : records[i];
    // With SOCKS and HTTPS set but HTTP and FTP at kProxyTypeNone, outputs 0 and 1 are built from
    // the SOCKS record and output 2 from its own. If SOCKS is unset too, its empty record is still
    // used.
    HRESULT result = ::CreateProxyInfoSetting(&record, outs[i]);
    if (FAILED(result)) {
      for (IProxyInfoSetting** out : outs) {
        if (*out != nullptr) std::exchange(*out, nullptr)->Release();
      }
      return result;
    }
  }
  return S_OK;
}

HRESULT CTessary::CreateProxyVerifier(IProxyInfo* proxy, IProxyVerifier** verifier) {
  owningThread_.DCheckCalledOnOwningThread();
  return CProxyVerifier::Create(static_cast<ITessary*>(this), commandMgr_.get(), proxy, verifier);
}

// A handle is requested and written only for a timed limit. With a permanent one the caller's
// variable keeps its old value. The change event is likewise fired only for a permanent limit,
// while the property id is recorded for both.
HRESULT CTessary::SetApplicationSpeedLimit(ULONG list, ULONG firstLimit, ULONG secondLimit, BOOL permanent,
                                           ULONG durationMs, ULONG* handle) {
  owningThread_.DCheckCalledOnOwningThread();
  uint32_t newHandle = 0;
  HRESULT result = arbiter_.AddRequest(list, firstLimit, secondLimit, permanent, durationMs,
                                       handle != nullptr ? &newHandle : nullptr);
  if (FAILED(result)) return result;
  if (handle != nullptr && !permanent) *handle = newHandle;
  if (permanent) FirePropertyChanged(TPI_ApplicationSpeedLimit);
  RecordPropertyId(TPI_ApplicationSpeedLimit);
  return S_OK;
}

namespace {

HRESULT WriteState(const SpeedLimitState& state, ULONG* list, ULONG* firstLimit, ULONG* secondLimit,
                   ULONG* permanent, ULONG* expiry) {
  if (list == nullptr || firstLimit == nullptr || secondLimit == nullptr || permanent == nullptr ||
      expiry == nullptr) {
    return E_INVALIDARG;
  }
  *list = state.list;
  *firstLimit = state.first;
  *secondLimit = state.second;
  *permanent = state.permanent;
  *expiry = state.expiry;
  return S_OK;
}

}  // namespace

HRESULT CTessary::GetCurrentApplicationSpeedLimit(ULONG* list, ULONG* firstLimit, ULONG* secondLimit,
                                                  ULONG* permanent, ULONG* expiry) {
  owningThread_.DCheckCalledOnOwningThread();
  return WriteState(arbiter_.LastApplied(), list, firstLimit, secondLimit, permanent, expiry);
}

HRESULT CTessary::GetCriticalApplicationSpeedLimit(ULONG* list, ULONG* firstLimit, ULONG* secondLimit) {
  owningThread_.DCheckCalledOnOwningThread();
  if (list == nullptr || firstLimit == nullptr || secondLimit == nullptr) return E_INVALIDARG;
  const SpeedLimitState& state = arbiter_.Permanent();
  *list = state.list;
  *firstLimit = state.first;
  *secondLimit = state.second;
  return S_OK;
}

// The handle is looked up before the outputs are checked, so an unknown handle gives E_FAIL even
// when an output is null.
HRESULT CTessary::QueryApplicationSpeedLimit(ULONG handle, ULONG* list, ULONG* firstLimit, ULONG* secondLimit,
                                             ULONG* permanent, ULONG* expiry) {
  owningThread_.DCheckCalledOnOwningThread();
  SpeedLimitState state;
  if (!arbiter_.QueryRequest(handle, &state)) return E_FAIL;
  return WriteState(state, list, firstLimit, secondLimit, permanent, expiry);
}

HRESULT CTessary::CancelApplicationSpeedLimit(ULONG handle) {
  owningThread_.DCheckCalledOnOwningThread();
  return arbiter_.RemoveRequest(handle);
}

}  // namespace QzTessary
