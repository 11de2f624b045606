#pragma once

// The schedule view as one start-scheduler pass sees it: its entries by view
// index, what the pass reads of each entry's task, and the four things it
// does (stamp the progress tick, requeue, start, rotate to the end). The
// category view answers it over its task list (CTaskListScheduleView); the
// tests over a scripted task model.
//
// Threads: owning thread only.

#include <cstddef>
#include <cstdint>
#include <span>

namespace QzTessary {

// What the pass reads of the task at one view index.
struct ScheduleTaskState {
  uint32_t status = 0;  // the 7-bit task status
  bool freeFromSchedule = false;
  // TS_StartWaiting while the main object still has an engine task.
  bool waitingWithEngineTask = false;
  bool hasMain = false;
  // A non-zero resource size that the valid received size has reached.
  bool completeSized = false;
  // Tick of the last change of the total received size.
  uint32_t lastProgressTick = 0;
};

class IScheduleView {
 public:
  // Every read sees the view in order: an owner with a stale order
  // re-establishes it first.
  virtual size_t GetTaskCount() = 0;
  virtual ScheduleTaskState GetTaskState(size_t index) = 0;
  virtual void SetLastProgressTick(size_t index, uint32_t tick) = 0;
  // Back to TS_StartWaiting with `stopReason`; the engine task is kept.
  virtual void Requeue(size_t index, uint32_t stopReason) = 0;
  // An ordinary start of a waiting task.
  virtual void Start(size_t index) = 0;
  // The entries at `indexes` go to the end of the view in their relative
  // order, as a rotation (move reason 1).
  virtual void MoveToEnd(std::span<const uint32_t> indexes) = 0;

 protected:
  ~IScheduleView() = default;
};

}  // namespace QzTessary
