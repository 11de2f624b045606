#pragma once

// How many top-level tasks may run at once, and how many do. The category
// views' scheduler will own the limit per category; until then the task
// manager holds one limit for every top-level task. The default is
// unlimited (all ones), as a schedule strategy is until it is set.
//
// A task counts as running (scheduled) when it is StartPending, Started or
// StopPending, or StartWaiting with its engine task kept, unless it is free
// from schedule. Sub-tasks are held to their group's own limit and never
// count here.
//
// Threads: owning thread only.

#include <cstdint>

namespace QzTessary {

class CTaskCache;

class CRunningTaskLimit {
 public:
  static constexpr uint32_t kUnlimited = ~uint32_t{0};

  uint32_t GetMaxRunningTaskCount() const { return maxRunning_; }
  void SetMaxRunningTaskCount(uint32_t count) { maxRunning_ = count; }
  // Walks only the tasks whose status may hold a slot.
  static uint32_t CountScheduledTasks(const CTaskCache& cache);

 private:
  uint32_t maxRunning_ = kUnlimited;
};

}  // namespace QzTessary
