// CGroupTask: the poll, the recomputation from the sub-tasks, the
// scheduling pass and the loads of sub-tasks on request.

#include <algorithm>
#include <memory>

#include "foundation/event/TaskEventFirers.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/commands/SetTaskCommands.h"
#include "task/detail/CTaskStatusDetail.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/LoadTasksToLevel.h"
#include "tasktypes/group/CGroupTask.h"
#include "tasktypes/group/CGroupTaskExtra.h"
#include "tasktypes/group/GroupStatusRules.h"
// The change bits of ITaskStatusDetailEvent, which every type shares.
#include "tasktypes/p2sp/CP2spTaskStatusDetail.h"

namespace QzTessary {

namespace {

// The statuses of a run, which keeps the group pinned.
bool IsRunStatus(uint32_t status) {
  return status == TS_StartPending || status == TS_Started || status == TS_StopPending;
}

// A size of 0 means not complete; without that test a task with no size and nothing received would
// pass as 0 equal to 0.
bool IsComplete(CTask& main) {
  const TaskMainData& data = main.GetMainData();
  return data.ResourceSize != 0 && data.TotalReceiveValidSize == data.ResourceSize;
}

}  // namespace

// Polls the group: an active group is recomputed, and the pin set by OnStartedInEngine is given up
// once the run is over. The status is read after the recomputation, so a run that ends in this
// poll is unpinned in the same poll.
void CGroupTask::QueryEngineInfo(BOOL force) {
  if (destroying_ || basic_ == nullptr) return;
  if (basic_->IsActive()) UpdateFromSubTasks(force);
  if (!runPinned_ || IsRunStatus(basic_->GetStatusValue())) return;
  runPinned_ = false;
  // A holder's last release unpins it otherwise.
  if (GetRefCount() <= 1 && taskMgr_ != nullptr) taskMgr_->ReleaseMainPin(basic_);
}

void CGroupTask::OnStartedInEngine() {
  // A tick of 0 makes the next UpdateFromSubTasks set a fresh one even if no bytes have arrived,
  // so a new run does not inherit an old tick.
  progressTick_ = 0;
  runPinned_ = true;
  if (taskMgr_ != nullptr && basic_ != nullptr) taskMgr_->RegisterTask(basic_);
}

void CGroupTask::UpdateSubTaskInfo(CTask& subTask) {
  CTaskBasic* basic = subTask.GetBasic();
  // Only chosen sub-tasks feed the sums, so the group's sizes and speeds leave out the others.
  if (basic == nullptr || !IsDownloadSubTask(basic)) return;
  refresh_.Update(basic->GetTaskId(), SubTaskRefreshInfo::Snapshot(subTask));
}

// Polls the sub-tasks, sums their figures and derives the group's status from theirs. The result
// is the computed status, which can differ from the one applied to the record. While sub-tasks are
// pending or the group is being destroyed, the present status comes back unchanged, or 0 without a
// record.
uint32_t CGroupTask::UpdateFromSubTasks(BOOL flag) {
  if (subTasksPending_ || basic_ == nullptr || destroying_) return basic_ != nullptr ? basic_->GetStatusValue() : 0;
  // Polls and status changes can run other code, so the group holds a reference to itself until
  // the end.
  tessary::platform::ComPtr<CGroupTask> self(this);
  GroupStatusCounts counts;
  uint32_t cdnPair[2] = {0, 0};
  bool cdnFound = false;
  const uint32_t before = basic_->GetStatusValue();
  // The references are collected first, so a sub-task that leaves the list during the polls stays
  // valid and the loop is not upset.
  std::vector<tessary::platform::ComPtr<CTaskBasic>> listed;
  for (uint32_t i = 0; i < GetSubTaskCount(); ++i)
    if (CTaskBasic* task = GetSubTaskAt(i)) listed.emplace_back(task);
  for (const tessary::platform::ComPtr<CTaskBasic>& held : listed) {
    CTaskBasic* task = held.Get();
    if (CTask* main = task->GetMain()) {
      tessary::platform::ComPtr<CTask> polled(main);
      polled->QueryEngineInfo(flag);
      CTaskExtra* extra = task->GetExtra();
      // The first started sub-task with a non-zero mode supplies the pair and later ones are
      // ignored. If there is none, the pair stays 0, 0.
      if (!cdnFound && extra != nullptr && task->GetStatusValue() == TS_Started && extra->GetCdnSaveModeValue(0) != 0) {
        cdnPair[0] = 1;
        cdnPair[1] = extra->GetCdnSaveModeValue(1);
        cdnFound = true;
      }
    }
    // The status is counted after the poll, which may just have changed it.
    counts.Add(task->GetStatusValue(), IsDownloadSubTask(task));
  }
  const SubTaskRefreshInfo& sums = refresh_.Aggregate();
  SetResourceSize(sums.ResourceSize, TRUE);
  SetTotalSendSizeField(sums.TotalSendSize, TRUE);
  SetTotalReceiveValidSizeField(sums.TotalReceiveValidSize, TRUE);
  // The tick moves when the received size changes, or when OnStartedInEngine has reset it to 0.
  if (SetTotalReceiveSizeField(sums.TotalReceiveSize, TRUE) || progressTick_ == 0) progressTick_ = ::GetTickCount();

  const uint32_t computed = ComputeGroupStatus(before, counts);
  // The completion time is set only on the step into Succeeded, so later passes do not move it.
  if (computed == TS_Succeeded && before != TS_Succeeded) SetCompletionTimeNow();
  if (CGroupTaskExtra* extra = GetGroupExtra()) {
    extra->UpdateChannelInfo(computed, flag, sums);
    extra->SetCdnSaveModeInfo(cdnPair[0], cdnPair[1]);
  }
  if (computed == TS_Stopped || computed == TS_Succeeded || computed == TS_Failed) refresh_.ZeroChannelSpeeds();
  UpdateStatusDetailFromAggregate(computed);
  // A status that something else set during the polls wins: the computed one was worked out from
  // `before` and is applied only if that still holds.
  if (basic_ != nullptr && basic_->GetStatusValue() == before) {
    const uint32_t applied = AppliedGroupStatus(before, computed);
    if (applied != before) basic_->SetStatus(applied);
  }
  // An unforced poll of an active group writes nothing, which spares the storage a command on
  // every poll.
  if (basic_ != nullptr && taskMgr_ != nullptr && (flag != FALSE || !basic_->IsActive()) && IsPersistent()) {
    const TaskMainData& data = data_;
    std::unique_ptr<CSetTaskDataTransStatusCommand> command;
    HRESULT made = CSetTaskDataTransStatusCommand::Create(
        command, basic_->GetTaskId(), static_cast<int64_t>(data.TotalReceiveSize),
        static_cast<int64_t>(data.TotalSendSize), static_cast<int64_t>(data.TotalReceiveValidSize),
        static_cast<int64_t>(TaskElapsedSeconds(*this)));
    PostWhenStored(made, std::move(command));
  }
  if (computed == TS_Started) ScheduleSubTasks(downloadingSubTaskCount_, smartMoveTimeout_);
  return computed;
}

void CGroupTask::UpdateStatusDetailFromAggregate(uint32_t computed) {
  CTaskStatusDetail* detail = GetStatusDetailData();
  if (detail == nullptr) return;
  const SubTaskRefreshInfo& sums = refresh_.Aggregate();
  uint32_t mask = 0;
  auto mark = [&](bool changed, uint32_t bit) {
    if (changed) mask |= bit;
  };
  // Outside Started the speed shown is 0, whatever the sums still hold.
  const uint32_t speed = computed == TS_Started ? sums.DownloadSpeed : 0;
  if (detail->SetDownloadSpeed(speed)) {
    mask |= kDetailDownloadSpeed;
    SetDownloadStartTick(speed != 0 ? ::GetTickCount() : 0);
  }
  mark(detail->SetReceiveSize(sums.ReceiveSize, true), kDetailReceiveSize);
  mark(detail->SetDownloadingPeriod(TaskElapsedSeconds(*this)), kDetailDownloadingPeriod);
  mark(detail->SetTotalReceiveValidSize(sums.TotalReceiveValidSize, true), kDetailTotalReceiveValidSize);
  const uint64_t resource = data_.ResourceSize, valid = data_.TotalReceiveValidSize;
  const uint32_t s = detail->DownloadSpeed();
  // Rounds up, so a part of a second counts as a whole one: 1000 bytes left at 300 a second give
  // (1000 + 299) / 300 = 4. With no speed, or more received than the size, it is 0, which also
  // avoids a division by zero and a wrap below zero.
  const uint64_t remainder = s > 0 && resource >= valid ? (resource - valid + s - 1) / s : 0;
  mark(detail->SetRemainderPeriod(remainder), kDetailRemainingTime);
  mark(detail->SetResourceSize(resource), kDetailResourceSize);
  mark(detail->SetTotalReceiveSize(sums.TotalReceiveSize, true), kDetailTotalReceiveSize);
  // All changes go out as one event with their bits combined, and none is sent when nothing
  // changed.
  if (mask != 0 && taskMgr_ != nullptr)
    taskMgr_->GetFirers().statusDetail.FireStatusDetailChanged(GetStatusDetailObject(), static_cast<LONG>(mask));
  // The views sort and filter by these.
  ApplyEngineFigures(TaskEngineFigures{.receiveSize = detail->ReceiveSize(),
                                       .downloadSpeed = detail->DownloadSpeed(),
                                       .remainderPeriod = remainder});
}

// One scheduling pass: it settles the starts and stops that had to wait, takes a snapshot of the
// queue, and has a plan made and carried out. The waiting ones come first, so the snapshot shows
// their new status.
void CGroupTask::ScheduleSubTasks(uint32_t limit, uint32_t timeoutSeconds) {
  tessary::platform::ComPtr<CGroupTask> self(this);
  for (CTaskBasic* task : std::vector(pendingStart_)) {
    const uint32_t status = task->GetStatusValue();
    // The sub-task is only marked as waiting; whether it gets a slot is left to the plan below.
    if (status == TS_Stopped || status == TS_StandBy) task->SetStatus(TS_StartWaiting);
  }
  // Only sub-tasks still stopping remain noted. One that failed meanwhile is dropped and not
  // started from here.
  std::erase_if(pendingStart_, [](CTaskBasic* task) { return task->GetStatusValue() != TS_StopPending; });
  for (CTaskBasic* task : std::vector(pendingStop_)) {
    const uint32_t status = task->GetStatusValue();
    if (status == TS_Started || status == TS_StartWaiting || status == TS_StandBy) task->Stop(nullptr, 0);
  }
  std::erase_if(pendingStop_, [](CTaskBasic* task) { return task->GetStatusValue() != TS_StartPending; });

  // The plan names members by their index in this copy, so ApplyPlan must get the same copy and
  // not the queue, which may change while the steps run.
  const std::vector<CTaskBasic*> members = downloadQueue_;
  std::vector<ScheduleMember> snapshot;
  snapshot.reserve(members.size());
  for (CTaskBasic* task : members) {
    CTask* main = task->GetMain();
    // A member whose main object is not loaded is still included, with neutral values, so the
    // indexes of snapshot and members stay equal.
    snapshot.push_back({.status = task->GetStatusValue(),
                        .loaded = main != nullptr,
                        .hasEngineTask = main != nullptr && main->HasEngineTask(),
                        .complete = main != nullptr && IsComplete(*main),
                        .lastReceiveChangeTick = main != nullptr ? main->GetProgressTick() : 0});
  }
  const SchedulePlan plan = downloadInOrder_ ? PlanInOrder(snapshot, limit)
                                             : PlanSmartMove(snapshot, limit, timeoutSeconds, ::GetTickCount());
  ApplyPlan(plan, members);
}

void CGroupTask::ApplyPlan(const SchedulePlan& plan, std::span<CTaskBasic* const> members) {
  if (!plan.order.empty()) {
    std::vector<CTaskBasic*> reordered;
    // An order of 1, 2, 0 over members A, B, C gives the queue B, C, A.
    for (size_t index : plan.order) reordered.push_back(members[index]);
    // Only members still queued keep their place; none is added back.
    std::erase_if(reordered, [&](CTaskBasic* task) { return !IsDownloadSubTask(task); });
    downloadQueue_ = std::move(reordered);
  }
  for (const ScheduleStep& step : plan.steps) {
    CTaskBasic* task = members[step.member];
    // Checked again at each step, because an earlier step may have led to this member being
    // unchosen.
    if (!IsDownloadSubTask(task)) continue;
    switch (step.action) {
      case ScheduleAction::kStart:
        // The plan has counted the slots itself: a member it put back keeps
        // its engine task, and with it a slot the start would count.
        task->StartTask(TRUE, nullptr, 0, CTask::kNoEngineTask);
        break;
      case ScheduleAction::kRequeueForLimit:
        task->Requeue(TSR_TaskLimit);
        break;
      case ScheduleAction::kRequeueForLowSpeed:
        task->Requeue(TSR_LowSpeed);
        break;
    }
  }
}

// Loads a range of sub-tasks and reports each loaded one and then the end. A range beyond the list
// is cut short: with five sub-tasks, start 2 and the largest count cover positions 2 to 4.
HRESULT CGroupTask::LoadSubTaskAsync(ULONG start, ULONG count, BOOL full, IGroupTaskLoadSubTaskCallback* callback,
                                     ULONG cookie) {
  if (count == 0) return E_INVALIDARG;
  if (taskMgr_ == nullptr) return E_FAIL;
  tessary::platform::ComPtr<IGroupTaskLoadSubTaskCallback> sink;
  if (callback != nullptr) callback->QueryInterface(IID_IGroupTaskLoadSubTaskCallback, sink.OutVoid());
  // The end is taken in 64 bits, so no start and count wrap around.
  const uint64_t end = std::min<uint64_t>(uint64_t{start} + count, GetSubTaskCount());
  std::vector<CTaskBasic*> range;
  for (uint64_t position = start; position < end; ++position)
    if (CTaskBasic* task = GetSubTaskAt(static_cast<uint32_t>(position))) range.push_back(task);
  // The callbacks below hold this reference, so the group lives until the load has finished with
  // them.
  tessary::platform::ComPtr<CGroupTask> self(this);
  // The flag is shared because the completion may run before or after this method returns. S_FALSE
  // tells the caller that it has already run.
  auto completed = std::make_shared<bool>(false);
  LoadTasksToLevel(
      *taskMgr_, range, full != FALSE,
      [self, sink, cookie, completed](HRESULT result) {
        *completed = true;
        if (sink) sink->Complete(self.Get(), result, cookie);
      },
      [self, sink, cookie](CTask* main) {
        tessary::platform::ComPtr<ITask> task;
        // A sub-task whose interface cannot be had is not reported as an item; the final result
        // still arrives through Complete.
        if (sink && SUCCEEDED(main->GetTaskInterface(task.Out()))) sink->ItemLoaded(self.Get(), cookie, task.Get());
      });
  return *completed ? S_FALSE : S_OK;
}

}  // namespace QzTessary
