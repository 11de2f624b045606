#pragma once

// The client surface of a P2sp task's full object: ITaskExtra followed by
// the download options of a URL download. Declaration order is slot order;
// Is... methods answer S_OK for true and S_FALSE for false. Null string
// arguments give E_INVALIDARG unless said otherwise; BSTR outputs must point
// to null on entry.
//
// Threads: owning thread only.

#include "tessary/ITaskExtra.h"
#include "tessary/Bstr.h"

struct ITaskFileOperator;

inline constexpr IID IID_IP2spTaskExtra = tessary::platform::MakeGuid("{734E7B8E-5AE4-43F9-A5EC-244FAE600D30}");
inline constexpr IID IID_IP2spTaskExtra2 = tessary::platform::MakeGuid("{19F074ED-0B60-4DC9-B10D-CC792CFD94AF}");

// Each setter stores its value with a committed task, fires
// IP2spTaskEvent::OnExtraPropertyChanged (P2spExtraPropertyId) when it
// changed, and reaches the engine's task where the engine takes it.
struct IP2spTaskExtra : ITaskExtra {
  // How often, and how many seconds apart, the origin server is retried.
  virtual HRESULT SetOriginResourceRetryStrategy(LONG retryTimes, LONG retryInterval) = 0;
  virtual HRESULT GetOriginResourceRetryStrategy(LONG* retryTimes, LONG* retryInterval) = 0;
  // Which resources the engine may use, and which it reports (bit masks the
  // engine defines).
  virtual HRESULT SetResourceUsageStrategy(ULONG strategy) = 0;
  virtual HRESULT GetResourceUsageStrategy(ULONG* strategy) = 0;
  virtual HRESULT SetResourceReportStrategy(ULONG strategy) = 0;
  virtual HRESULT GetResourceReportStrategy(ULONG* strategy) = 0;
  // The page the download was started from, for the statistics.
  virtual HRESULT SetStatisticsReferenceUrl(BSTR url, LONG codePage) = 0;
  // `codePage` may be null.
  virtual HRESULT GetStatisticsReferenceUrl(BSTR* url, LONG* codePage) = 0;
  // Connections to the origin server.
  virtual HRESULT SetOriginResourceThreadCount(ULONG count) = 0;
  virtual HRESULT GetOriginResourceThreadCount(ULONG* count) = 0;
  // Sent to the URL's host only.
  virtual HRESULT SetCookie(BSTR cookie) = 0;
  virtual HRESULT GetCookie(BSTR* cookie) = 0;
  // Leaves the Referer header out of the requests.
  virtual HRESULT ExcludeReferenceFromRequest(BOOL exclude) = 0;
  virtual HRESULT IsReferenceExcludedFromRequest() = 0;
  // Kept and stored; there is no hub here.
  virtual HRESULT SetIssueHub(BOOL issue) = 0;
  virtual HRESULT IsIssueHub() = 0;
  // Bytes per second (0: none); kept with the task, the engine applies
  // only its engine-wide limit.
  virtual HRESULT SetDownloadSpeedLimit(ULONG limit) = 0;
  virtual HRESULT GetDownloadSpeedLimit(ULONG* limit) = 0;
  // The operator of the task's file, made on first request.
  virtual HRESULT GetFileOperator(ITaskFileOperator** fileOperator) = 0;
  // Two 20-byte hashes and a size; E_NOTIMPL for this type.
  virtual HRESULT GetResourceHubInfo(BYTE* cid, BYTE* gcid, ULONGLONG* size) = 0;
  // A null header counts as "".
  virtual HRESULT SetOriginRequestHeader(BSTR header) = 0;
  virtual HRESULT GetOriginRequestHeader(BSTR* header) = 0;
  // `cid`: 20 bytes.
  virtual HRESULT SetResourceQueryInfo(const BYTE* cid, ULONGLONG size) = 0;
  virtual HRESULT GetResourceQueryInfo(BYTE* cid, ULONGLONG* size) = 0;
  // KRN_E_INVALID_STATE: the engine offers no new resource query.
  virtual HRESULT RequeryResourceInfo() = 0;

 protected:
  ~IP2spTaskExtra() = default;
};

// The User-Agent of the requests; kept with the task, the engine sends its
// engine-wide one.
struct IP2spTaskExtra2 : IUnknown {
  virtual HRESULT GetUserAgent(BSTR* userAgent) = 0;
  virtual HRESULT SetUserAgent(BSTR userAgent) = 0;

 protected:
  ~IP2spTaskExtra2() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskExtra>) { return IID_IP2spTaskExtra; }
constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskExtra2>) { return IID_IP2spTaskExtra2; }

// The property ids of IP2spTaskEvent::OnExtraPropertyChanged.
enum P2spExtraPropertyId : ULONG {
  kP2spPropertyOriginResourceRetryStrategy = 0,
  kP2spPropertyResourceUsageStrategy = 1,
  kP2spPropertyResourceReportStrategy = 2,
  kP2spPropertyResourceQueryInfo = 3,
  kP2spPropertyStatisticsReferenceUrl = 4,
  kP2spPropertyOriginResourceThreadCount = 5,
  kP2spPropertyCookie = 6,
  kP2spPropertyExcludeReferenceFromRequest = 7,
  kP2spPropertyIssueHub = 8,
  kP2spPropertyDownloadSpeedLimit = 9,
  kP2spPropertyOriginRequestHeader = 10,
};
