#pragma once

// The main record of a P2sp task: the common record and what a download of
// one file from a URL adds to it.
//
// Threads: owning thread only, like the main object that holds it.

#include <cstdint>
#include <string>

#include "foundation/util/CHash20.h"
#include "task/TaskMainData.h"

namespace QzTessary {

// How the task's file got its name (column TaskBase.NamingType).
enum ENamingType : uint32_t {
  NT_FromUrl = 1,
  NT_FromEngine = 3,
  NT_ByUser = 4,
};

struct P2spTaskMainData : TaskMainData {
  // Bits of P2spFlags.
  static constexpr uint32_t kOriginResourceUsed = 0x1;
  static constexpr uint32_t kOriginSupportsRange = 0x2;  // column OriginResourceSupportRange
  static constexpr uint32_t kCidKnown = 0x4;
  static constexpr uint32_t kGcidKnown = 0x8;
  static constexpr uint32_t kFileNameFixed = 0x10;  // column FileNameFixed
  static constexpr uint32_t kIssueServerLink = 0x20;

  uint32_t P2spFlags = kOriginSupportsRange;
  uint32_t NamingType = NT_FromUrl;
  // Valid while kCidKnown / kGcidKnown is set.
  tessary::CHash20 Cid;
  tessary::CHash20 Gcid;
  // Stored without trailing separators but one '/' (see CP2spTask::SetUrlField).
  std::u16string Url;
  int32_t UrlCodePage = -1;
  std::u16string ReferenceUrl;
  int32_t ReferenceUrlCodePage = -1;
  // The URL as the creator gave it; not its code page, which is not stored.
  std::u16string DisplayUrl;
  uint32_t DisplayUrlCodePage = 0;
  // Never filled by this type: answered empty.
  std::u16string OriginResourceIp;
  // Handed to every engine task of the task; not stored.
  std::u16string IndexUrl;
};

}  // namespace QzTessary
