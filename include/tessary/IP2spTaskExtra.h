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

struct IP2spTaskExtra : ITaskExtra {
  virtual HRESULT SetOriginResourceRetryStrategy(LONG retryTimes, LONG retryInterval) = 0;
  virtual HRESULT GetOriginResourceRetryStrategy(LONG* retryTimes, LONG* retryInterval) = 0;
  virtual HRESULT SetResourceUsageStrategy(ULONG strategy) = 0;
  virtual HRESULT GetResourceUsageStrategy(ULONG* strategy) = 0;
  virtual HRESULT SetResourceReportStrategy(ULONG strategy) = 0;
  virtual HRESULT GetResourceReportStrategy(ULONG* strategy) = 0;
  virtual HRESULT SetStatisticsReferenceUrl(BSTR url, LONG codePage) = 0;
  // `codePage` may be null.
  virtual HRESULT GetStatisticsReferenceUrl(BSTR* url, LONG* codePage) = 0;
  virtual HRESULT SetOriginResourceThreadCount(ULONG count) = 0;
  virtual HRESULT GetOriginResourceThreadCount(ULONG* count) = 0;
  virtual HRESULT SetCookie(BSTR cookie) = 0;
  virtual HRESULT GetCookie(BSTR* cookie) = 0;
  virtual HRESULT ExcludeReferenceFromRequest(BOOL exclude) = 0;
  virtual HRESULT IsReferenceExcludedFromRequest() = 0;
  virtual HRESULT SetIssueHub(BOOL issue) = 0;
  virtual HRESULT IsIssueHub() = 0;
  virtual HRESULT SetDownloadSpeedLimit(ULONG limit) = 0;
  virtual HRESULT GetDownloadSpeedLimit(ULONG* limit) = 0;
  virtual HRESULT GetFileOperator(ITaskFileOperator** fileOperator) = 0;
  // Two 20-byte hashes and a size; E_NOTIMPL for this type.
  virtual HRESULT GetResourceHubInfo(BYTE* cid, BYTE* gcid, ULONGLONG* size) = 0;
  // A null header counts as "".
  virtual HRESULT SetOriginRequestHeader(BSTR header) = 0;
  virtual HRESULT GetOriginRequestHeader(BSTR* header) = 0;
  // `cid`: 20 bytes.
  virtual HRESULT SetResourceQueryInfo(const BYTE* cid, ULONGLONG size) = 0;
  virtual HRESULT GetResourceQueryInfo(BYTE* cid, ULONGLONG* size) = 0;
  virtual HRESULT RequeryResourceInfo() = 0;

 protected:
  ~IP2spTaskExtra() = default;
};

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
