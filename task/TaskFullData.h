#pragma once

// The full record: the stored properties of the full object that every task
// type shares. Each type's record derives from it and adds its own fields.
//
// Threads: owning thread only, like the full object that holds it.

#include <cstdint>
#include <map>
#include <string>

namespace QzTessary {

struct TaskFullData {
  static constexpr uint32_t kVipResourceEnableNecessary = 0x1;
  static constexpr uint32_t kOpenOnComplete = 0x2;
  static constexpr uint32_t kForbidden = 0x4;

  uint32_t FailureErrorCode = 0;
  int32_t SpecialType = -1;
  uint32_t Flags = 0;
  uint64_t ConsumedVipSize = 0;
  // SequencedTime stamp; column StatusChangeTime.
  uint64_t LastStatusChangeTime = 0;
  uint32_t CreationRequestType = 0;
  std::u16string ProductInfo;
  std::u16string Origin;
  // Not stored.
  uint32_t StopReason = 0;
  // Not stored; file index -1 is the whole task.
  std::map<int32_t, uint32_t> FreeDcdnStatus;
};

}  // namespace QzTessary
