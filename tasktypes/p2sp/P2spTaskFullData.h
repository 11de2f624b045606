#pragma once

// The full record of a P2sp task: the shared full record and the download
// options, with their initial values. Columns in the comments.
//
// Threads: owning thread only, like the full object that holds it.

#include <cstdint>
#include <string>

#include "foundation/util/CHash20.h"
#include "task/TaskFullData.h"

namespace QzTessary {

struct P2spTaskFullData : TaskFullData {
  // P2spOptionFlags (not stored).
  static constexpr uint32_t kReferenceExcludedFromRequest = 0x1;
  static constexpr uint32_t kIssueHub = 0x2;

  uint32_t ResourceReportStrategy = 0;       // P2spTask.ResourceReportStrategy
  uint32_t ResourceUsageStrategy = 0;        // P2spTask.ResourceUsageStrategy
  int32_t OriginResourceRetryTimes = -1;     // P2spTask.OriginResourceRetryTimes
  int32_t OriginResourceRetryInterval = -1;  // P2spTask.OriginResourceRetryInterval
  uint32_t OriginResourceThreadCount = 5;    // P2spTask.OriginResourceThreadCount
  tessary::CHash20 ResourceQueryCid;         // TaskBase.ResourceQueryCid
  uint32_t P2spOptionFlags = 0;
  uint32_t DownloadSpeedLimit = 0;            // P2spTask.DownloadSpeedLimit
  uint64_t ResourceQuerySize = 0;             // P2spTask.ResourceQuerySize
  std::u16string StatisticsReferenceUrl;      // TaskBase.StatisticsReferenceUrl
  std::u16string Cookie;                      // P2spTask.Cookie, stored protected
  std::u16string UserAgent;                   // P2spTask.UserAgent
  std::u16string OriginRequestHeader;         // P2spTask.HttpRequestHeader, stored protected
  int32_t StatisticsReferenceUrlCodePage = -1;  // TaskBase.StatisticsReferenceUrlCodePage
};

}  // namespace QzTessary
