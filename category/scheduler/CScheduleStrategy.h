#pragma once

// A view owner's schedule strategy: which view type the start scheduler
// works in (0 or 2), how many tasks may run and after how many seconds
// without progress a running task counts as stalled. All ones until set;
// kept in memory only.
//
// Threads: the owner's (owning thread only).

#include <cstdint>

#include "tessary/WinTypes.h"

namespace QzTessary {

class CScheduleStrategy {
 public:
  static constexpr uint32_t kUnset = ~uint32_t{0};

  // E_INVALIDARG unless the view type is 0 or 2.
  HRESULT Set(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds);
  // E_INVALIDARG unless all three are given.
  HRESULT Get(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) const;

  uint32_t GetViewType() const { return viewType_; }
  uint32_t GetMaxRunningTaskCount() const { return maxRunningTasks_; }
  uint32_t GetStallSeconds() const { return stallSeconds_; }

 private:
  uint32_t viewType_ = kUnset;
  uint32_t maxRunningTasks_ = kUnset;
  uint32_t stallSeconds_ = kUnset;
};

}  // namespace QzTessary
