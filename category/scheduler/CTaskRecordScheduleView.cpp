#include "category/scheduler/CTaskRecordScheduleView.h"

#include "task/CTask.h"
#include "task/CTaskBasic.h"

namespace QzTessary {

CTaskRecordScheduleView::CTaskRecordScheduleView(TaskCount count, TaskAt taskAt, MoveEntriesToEnd moveToEnd)
    : count_(std::move(count)), taskAt_(std::move(taskAt)), moveToEnd_(std::move(moveToEnd)) {}

size_t CTaskRecordScheduleView::GetTaskCount() { return count_(); }

ScheduleTaskState CTaskRecordScheduleView::GetTaskState(size_t index) {
  ScheduleTaskState state;
  const CTaskBasic* task = taskAt_(index);
  if (task == nullptr) return state;
  state.status = task->GetStatusValue();
  state.freeFromSchedule = (task->GetFlags() & CTaskBasic::kFreeFromSchedule) != 0;
  state.waitingWithEngineTask = task->IsWaitingWithEngineTask();
  if (CTask* main = task->GetMain()) {
    const TaskMainData& data = main->GetMainData();
    state.hasMain = true;
    state.completeSized = data.ResourceSize != 0 && data.TotalReceiveValidSize == data.ResourceSize;
    state.lastProgressTick = main->GetProgressTick();
  }
  return state;
}

void CTaskRecordScheduleView::SetLastProgressTick(size_t index, uint32_t tick) {
  if (CTaskBasic* task = taskAt_(index); task != nullptr && task->GetMain() != nullptr) {
    task->GetMain()->SetProgressTick(tick);
  }
}

void CTaskRecordScheduleView::Requeue(size_t index, uint32_t stopReason) {
  if (CTaskBasic* task = taskAt_(index)) task->Requeue(stopReason);
}

void CTaskRecordScheduleView::Start(size_t index) {
  // A failed start is the task model's to handle; the pass goes on. The
  // pass has counted the slots itself (a task it put back keeps its engine
  // task, and with it a slot the start's own count would see), so the start
  // does not apply the limit again.
  if (CTaskBasic* task = taskAt_(index)) task->StartTask(TRUE, nullptr, 0, kStartArgument);
}

void CTaskRecordScheduleView::MoveToEnd(std::span<const uint32_t> indexes) { moveToEnd_(indexes); }

}  // namespace QzTessary
