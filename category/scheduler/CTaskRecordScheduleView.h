#pragma once

// The schedule view over the kernel's task records in a view's order:
// status, the free-from-schedule flag and the engine task from the record,
// sizes and the progress tick from its main object; requeue and start
// through the record (start argument -12, as ITaskBasic::Start passes; the
// pass has applied the limit, so the start does not). The view supplies its entries (in order, a stale order re-established
// first) and how a rotation moves them.
//
// Threads: owning thread only.

#include <functional>
#include <span>

#include "category/scheduler/IScheduleView.h"

namespace QzTessary {

class CTaskBasic;

class CTaskRecordScheduleView final : public IScheduleView {
 public:
  using TaskCount = std::function<size_t()>;
  // The record at a view index, or null for an entry that is not one.
  using TaskAt = std::function<CTaskBasic*(size_t)>;
  using MoveEntriesToEnd = std::function<void(std::span<const uint32_t>)>;

  CTaskRecordScheduleView(TaskCount count, TaskAt taskAt, MoveEntriesToEnd moveToEnd);

  // The start argument of a scheduler start, the same as an ordinary one.
  static constexpr int32_t kStartArgument = -12;

  size_t GetTaskCount() override;
  ScheduleTaskState GetTaskState(size_t index) override;
  void SetLastProgressTick(size_t index, uint32_t tick) override;
  void Requeue(size_t index, uint32_t stopReason) override;
  void Start(size_t index) override;
  void MoveToEnd(std::span<const uint32_t> indexes) override;

 private:
  const TaskCount count_;
  const TaskAt taskAt_;
  const MoveEntriesToEnd moveToEnd_;
};

}  // namespace QzTessary
