/*
 * Lets a scheduler pass work on a task list by index. Each read or action on an entry goes through
 * TaskAt, which first has a stale order rebuilt by the owner's callback, then finds the task
 * record. Rotation is handed to the owner's other callback.
 */
#include "category/scheduler/CTaskListScheduleView.h"

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskList.h"

namespace QzTessary {

// The list is held by reference and must outlive this object.
CTaskListScheduleView::CTaskListScheduleView(CTaskList& list, EnsureOrder ensureOrder, MoveEntriesToEnd moveToEnd)
    : list_(list), ensureOrder_(std::move(ensureOrder)), moveToEnd_(std::move(moveToEnd)) {}

size_t CTaskListScheduleView::GetTaskCount() {
  if (!list_.IsOrderValid()) ensureOrder_();
  return list_.GetCount();
}

CTaskBasic* CTaskListScheduleView::TaskAt(size_t index) {
  // The order comes first, because an index means nothing in a stale list.
  if (!list_.IsOrderValid()) ensureOrder_();
  if (index >= list_.GetCount()) return nullptr;
  return dynamic_cast<CTaskBasic*>(list_.GetTask(static_cast<uint32_t>(index)));
}

ScheduleTaskState CTaskListScheduleView::GetTaskState(size_t index) {
  ScheduleTaskState state;
  const CTaskBasic* task = TaskAt(index);
  // A missing record reads as the default state; hasMain stays false, so the pass never tests it
  // for a stall.
  if (task == nullptr) return state;
  state.status = task->GetStatusValue();
  state.freeFromSchedule = (task->GetFlags() & CTaskBasic::kFreeFromSchedule) != 0;
  state.waitingWithEngineTask = task->IsWaitingWithEngineTask();
  if (CTask* main = task->GetMain()) {
    const TaskMainData& data = main->GetMainData();
    state.hasMain = true;
    // Without the zero test, a task with size 0 and 0 bytes received would count as complete.
    state.completeSized = data.ResourceSize != 0 && data.TotalReceiveValidSize == data.ResourceSize;
    state.lastProgressTick = main->GetProgressTick();
  }
  return state;
}

void CTaskListScheduleView::SetLastProgressTick(size_t index, uint32_t tick) {
  // The tick lives in the main object, so a record without one is skipped.
  if (CTaskBasic* task = TaskAt(index); task != nullptr && task->GetMain() != nullptr) {
    task->GetMain()->SetProgressTick(tick);
  }
}

void CTaskListScheduleView::Requeue(size_t index, uint32_t stopReason) {
  if (CTaskBasic* task = TaskAt(index)) task->Requeue(stopReason);
}

void CTaskListScheduleView::Start(size_t index) {
  // A failed start is the task model's to handle; the pass goes on.
  if (CTaskBasic* task = TaskAt(index)) task->StartTask(FALSE, nullptr, 0, kStartArgument);
}

void CTaskListScheduleView::MoveToEnd(std::span<const uint32_t> indexes) { moveToEnd_(indexes); }

}  // namespace QzTessary
