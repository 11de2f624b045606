#pragma once

// The main record of an Emule task: the common record and what a download
// named by an ed2k file link adds to it.
//
// Threads: owning thread only, like the main object that holds it.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/util/CHash20.h"
#include "task/TaskMainData.h"

namespace QzTessary {

struct EmuleTaskMainData : TaskMainData {
  // Bits of PresenceFlags.
  static constexpr uint32_t kCidKnown = 0x1;
  static constexpr uint32_t kGcidKnown = 0x2;

  uint32_t PresenceFlags = 0;
  // Valid while kCidKnown / kGcidKnown is set (columns TaskBase.Cid, Gcid).
  tessary::CHash20 Cid;
  tessary::CHash20 Gcid;
  // Column EmuleTask.ConfigureFilePath: ends in one separator once set.
  std::u16string ConfigureFilePath;
  // Column TaskBase.Url: the link as the creator gave it.
  std::u16string Ed2kUrl;
  std::u16string ReferenceUrl;
  // Column EmuleTask.FileHash: the link's ed2k hash.
  std::array<uint8_t, 16> FileHash{};
};

}  // namespace QzTessary
