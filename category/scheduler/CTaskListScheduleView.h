#pragma once

// The schedule view over a category view's task list and the kernel's task
// records: status, the free-from-schedule flag and the engine task from the
// record, sizes and the progress tick from its main object; requeue and
// start through the record (a start as ITaskBasic::Start makes it, start
// argument -12). The view supplies how a stale order is re-established and
// how a rotation moves its entries.
//
// Threads: owning thread only.

#include <functional>
#include <span>

#include "category/scheduler/IScheduleView.h"

namespace QzTessary {

class CTaskBasic;
class CTaskList;

class CTaskListScheduleView final : public IScheduleView {
 public:
  using EnsureOrder = std::function<void()>;
  using MoveEntriesToEnd = std::function<void(std::span<const uint32_t>)>;

  CTaskListScheduleView(CTaskList& list, EnsureOrder ensureOrder, MoveEntriesToEnd moveToEnd);

  // The start argument of a scheduler start, the same as an ordinary one.
  static constexpr int32_t kStartArgument = -12;

  size_t GetTaskCount() override;
  ScheduleTaskState GetTaskState(size_t index) override;
  void SetLastProgressTick(size_t index, uint32_t tick) override;
  void Requeue(size_t index, uint32_t stopReason) override;
  void Start(size_t index) override;
  void MoveToEnd(std::span<const uint32_t> indexes) override;

 private:
  // The record at `index` in order, or null for an entry that is not one.
  CTaskBasic* TaskAt(size_t index);

  CTaskList& list_;
  const EnsureOrder ensureOrder_;
  const MoveEntriesToEnd moveToEnd_;
};

}  // namespace QzTessary
