// CGroupTask: the sub-task list, the download choice and the start and stop
// of single sub-tasks.

#include <algorithm>
#include <set>

#include "category/CCategoryMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/commands/CGroupTaskInsertTaskCommand.h"
#include "task/commands/CSetGroupTaskDownloadSubTaskCommand.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/group/CGroupTask.h"
#include "tasktypes/group/CGroupTaskRefreshCommand.h"

namespace QzTessary {

// Erasing a task that is not in the list does nothing, so callers need not check first.
void CGroupTask::Remove(std::vector<CTaskBasic*>& list, const CTaskBasic* task) { std::erase(list, task); }

// ---- The list.

void CGroupTask::AppendSubTask(CTaskBasic* task) {
  // A task already listed is ignored, so a sub-task has one position and one entry in held_.
  if (task == nullptr || PositionOf(task) >= 0) return;
  // The owner is set first, then held_ takes the reference that keeps the record alive while the
  // list and the queues use plain pointers to it.
  task->SetOwnerSilently(basic_ != nullptr ? static_cast<ITaskBasic*>(basic_) : nullptr);
  held_.emplace_back(task);
  subTasks_.InsertTask(task);
}

HRESULT CGroupTask::InsertTask(ITaskBasic** tasks, ULONG count, ULONG position) {
  // A position equal to the count is refused; adding at the end is asked for with kAppend.
  if (tasks == nullptr || count == 0 || (position != kAppend && position >= GetSubTaskCount())) return E_INVALIDARG;
  if (basic_ == nullptr || taskMgr_ == nullptr) return E_FAIL;
  // Everything is checked before anything changes.
  std::vector<CTaskBasic*> inserting;
  for (ULONG i = 0; i < count; ++i) {
    if (tasks[i] == nullptr) continue;
    CTaskBasic* task = KernelTaskOf(tasks[i]);
    // Groups do not nest, a task has one owner, and a task given twice would get two positions.
    // Null entries were skipped above and are no error.
    if (task == nullptr || task->GetTypeField() == TT_Group || task->IsSubTask() ||
        std::find(inserting.begin(), inserting.end(), task) != inserting.end())
      return E_INVALIDARG;
    inserting.push_back(task);
  }
  if (inserting.empty()) return S_OK;
  std::vector<uint32_t> positions;
  std::vector<uint64_t> ids;
  // Both lists get their memory before the first task changes hands, so filling them in the loop
  // below cannot run out halfway.
  try {
    positions.reserve(inserting.size());
    ids.reserve(inserting.size());
  } catch (const std::bad_alloc&) {
    return KRN_E_ALLOCATION_FAILED;
  }
  // The target is taken before the loop makes the list longer. Appending two tasks to a group of
  // three gives target 3 and positions 3 and 4, so they are already in place.
  const uint32_t target = position == kAppend ? GetSubTaskCount() : position;
  CCategoryMgr* categoryMgr = taskMgr_->GetCategoryMgr();
  for (CTaskBasic* task : inserting) {
    // The task leaves its category before the group becomes its owner.
    if (categoryMgr != nullptr) categoryMgr->RemoveTask(task);
    AppendSubTask(task);
    ITaskBasic* entry = task;
    taskMgr_->NotifyGroupTaskInserted(this, &entry, 1);
    positions.push_back(static_cast<uint32_t>(PositionOf(task)));
    ids.push_back(task->GetTaskId());
  }
  std::unique_ptr<CGroupTaskInsertTaskCommand> command;
  // The insert command is handed over before MoveSubTasks hands over the order, which already
  // names the new ids.
  HRESULT made = CGroupTaskInsertTaskCommand::Create(command, basic_->GetTaskId(), std::span<const uint64_t>(ids));
  PostWhenStored(made, std::move(command));
  // An append moves nothing, and is as much a success as a move.
  const HRESULT moved = MoveSubTasks(positions, target, 0, true);
  return FAILED(moved) ? moved : S_OK;
}

// Moves the sub-tasks at the given positions to the target and hands the new order to a command.
// All positions are checked before the first event, so a bad one changes nothing. With `forced`
// the order is written even if nothing moved, which InsertTask needs because an append also
// changes the stored list.
HRESULT CGroupTask::MoveSubTasks(std::span<const uint32_t> positions, uint32_t target, ULONG value, bool forced) {
  const uint32_t count = GetSubTaskCount();
  std::vector<ITaskBasic*> moving;
  std::vector<int32_t> indexes;
  for (uint32_t position : positions) {
    CTaskBasic* task = nullptr;
    HRESULT found = SubTaskAtChecked(position, task);
    if (FAILED(found)) return found;
    moving.push_back(task);
    indexes.push_back(static_cast<int32_t>(position));
  }
  auto& firer = taskMgr_->GetFirers().groupTask;
  const auto n = static_cast<ULONG>(moving.size());
  firer.FireTaskMoving(this, moving.data(), n, value);
  // A target past the end means the last position: with five sub-tasks, 7 becomes 4. An empty list
  // gives 0.
  const int32_t clamped = static_cast<int32_t>(std::min(target, count == 0 ? 0 : count - 1));
  const int32_t written = subTasks_.MoveTasks(indexes.data(), static_cast<uint32_t>(indexes.size()), clamped);
  if (written > 0) firer.FireTaskMoved(this, moving.data(), n, value);
  if (written > 0 || forced) {
    // The snapshot is dropped before the ids are read, so that the order from before the move is
    // not written.
    subTasks_.ClearIdSnapshot();
    if (downloadInOrder_) SortDownloadQueue();
    const std::vector<uint64_t> ids = GetSubTaskIds();
    std::unique_ptr<CSetGroupTaskSubTaskOrderCommand> command;
    HRESULT made = CSetGroupTaskSubTaskOrderCommand::Create(command, basic_->GetTaskId(), U64ListBlob{ids});
    // Only a persistent group gives up when the order command cannot be made.
    if (made != S_OK && IsPersistent()) return made;
    PostWhenStored(made, std::move(command));
  }
  if (written < 0) return E_FAIL;
  return written > 0 ? S_OK : S_FALSE;
}

// Puts the sub-tasks in the order of the given ids. An empty order leaves the list as it is, but
// an in-order queue is sorted again all the same.
void CGroupTask::MergeSubTasks(std::span<const uint64_t> ids) {
  std::vector<ULONGLONG> order(ids.begin(), ids.end());
  if (!order.empty() && subTasks_.GetCount() > 0) subTasks_.ReorderByIds(order, 1);
  if (downloadInOrder_) SortDownloadQueue();
}

void CGroupTask::ForgetSubTask(CTaskBasic* subTask) {
  if (subTask == nullptr || PositionOf(subTask) < 0) return;
  // The queues hold plain pointers, so the sub-task has to leave all of them before its reference
  // goes.
  Remove(downloadQueue_, subTask);
  Remove(pendingStart_, subTask);
  Remove(pendingStop_, subTask);
  refresh_.Remove(subTask->GetTaskId());
  CTaskCacheItem* item = subTask;
  subTasks_.RemoveTasks(std::span<CTaskCacheItem* const>(&item, 1));
  // The owner is cleared only if it is still this group; a task that has since got another owner
  // keeps it.
  if (subTask->GetOwnerGroupTask() == basic_) subTask->SetOwnerSilently(nullptr);
  // Last: the reference may be the record's last.
  std::erase_if(held_, [&](const tessary::platform::ComPtr<CTaskBasic>& held) { return held.Get() == subTask; });
}

// ---- Start and stop of one sub-task.

void CGroupTask::StartSubTask(CTaskBasic* task) {
  // The latest wish wins: a start cancels a stop still waiting its turn. A sub-task in the middle
  // of stopping cannot start yet, so it is noted once in pendingStart_, and ScheduleSubTasks sets
  // it to StartWaiting when it has stopped.
  Remove(pendingStop_, task);
  const uint32_t status = task->GetStatusValue();
  if (status == TS_StandBy || status == TS_Stopped || status == TS_Failed) {
    // Over the group's own limit the start leaves it waiting for the
    // scheduling pass; below its full level the start loads it first.
    task->StartTask(FALSE, nullptr, 0, CTask::kNoEngineTask);
  } else if (status == TS_StopPending && std::find(pendingStart_.begin(), pendingStart_.end(), task) == pendingStart_.end()) {
    pendingStart_.push_back(task);
  }
}

// The mirror of StartSubTask: a sub-task that is still StartPending is noted in pendingStop_, and
// ScheduleSubTasks stops it once its start has settled.
void CGroupTask::StopSubTask(CTaskBasic* task) {
  Remove(pendingStart_, task);
  const uint32_t status = task->GetStatusValue();
  if (status == TS_Started || status == TS_StartWaiting || status == TS_StandBy) {
    task->Stop(nullptr, 0);
  } else if (status == TS_StartPending && std::find(pendingStop_.begin(), pendingStop_.end(), task) == pendingStop_.end()) {
    pendingStop_.push_back(task);
  }
}

void CGroupTask::StopDownloadSubTasks() {
  // The loop runs over a copy, so a stop that changes the queue does not upset it.
  for (CTaskBasic* task : std::vector<CTaskBasic*>(downloadQueue_)) StopSubTask(task);
}

// ---- The choice.

void CGroupTask::SortDownloadQueue() {
  std::stable_sort(downloadQueue_.begin(), downloadQueue_.end(),
                   [&](const CTaskBasic* a, const CTaskBasic* b) { return PositionOf(a) < PositionOf(b); });
}

void CGroupTask::AddDownloadSubTask(CTaskBasic* task) {
  // Only a listed sub-task that is not yet chosen gets in, which keeps the queue free of
  // duplicates.
  if (task == nullptr || IsDownloadSubTask(task) || PositionOf(task) < 0) return;
  if (!downloadInOrder_) {
    downloadQueue_.push_back(task);
  } else {
    const int32_t position = PositionOf(task);
    // The queue is sorted by position in this mode, so the first member at or after the new one
    // marks its place. With members at 1 and 4, a sub-task at 3 goes before the 4; with none after
    // it, it goes to the end.
    auto at = std::find_if(downloadQueue_.begin(), downloadQueue_.end(),
                           [&](const CTaskBasic* member) { return PositionOf(member) >= position; });
    downloadQueue_.insert(at, task);
  }
  // In a group that is not running the choice is only recorded, and the group's next start starts
  // the sub-task.
  if (basic_ != nullptr && basic_->GetStatusValue() == TS_Started) StartSubTask(task);
}

HRESULT CGroupTask::IsDownloadTask(ULONG position) {
  CTaskBasic* task = nullptr;
  HRESULT found = SubTaskAtChecked(position, task);
  if (FAILED(found)) return found;
  return IsDownloadSubTask(task) ? S_OK : S_FALSE;
}

HRESULT CGroupTask::SetDownloadTask(ULONG position, BOOL download) {
  CTaskBasic* task = nullptr;
  HRESULT found = SubTaskAtChecked(position, task);
  if (FAILED(found)) return found;
  const bool wanted = download != FALSE;
  // A choice that is already as wanted returns S_FALSE and causes no event, command or stop.
  if (IsDownloadSubTask(task) == wanted) return S_FALSE;
  const uint64_t id = task->GetTaskId();
  if (wanted) {
    AddDownloadSubTask(task);
    OnChoiceChanged({&position, 1}, {&id, 1}, {}, {});
  } else {
    // The sub-task leaves the queue before it is stopped, so a scheduling pass during the stop
    // does not start it again.
    Remove(downloadQueue_, task);
    StopSubTask(task);
    OnChoiceChanged({}, {}, {&position, 1}, {&id, 1});
  }
  return S_OK;
}

// Replaces the whole choice. The positions are all checked first, so a bad one leaves the old
// choice untouched.
HRESULT CGroupTask::ResetDownloadSubTask(const ULONG* positions, ULONG count) {
  if (positions == nullptr || count == 0 || count > GetSubTaskCount()) return E_INVALIDARG;
  // A position given twice is chosen once.
  std::set<ULONG> wanted(positions, positions + count);
  std::vector<CTaskBasic*> queue;
  for (ULONG position : wanted) {
    CTaskBasic* task = nullptr;
    if (position >= GetSubTaskCount()) return GEN_E_NOT_FOUND;
    HRESULT found = SubTaskAtChecked(position, task);
    if (FAILED(found)) return found;
    queue.push_back(task);
  }
  std::set<ULONG> old;
  // The old choice is put in a set as well, because set_difference needs both sides sorted and the
  // queue may be in another order.
  for (CTaskBasic* member : downloadQueue_) old.insert(static_cast<ULONG>(PositionOf(member)));
  std::vector<ULONG> added, removed;
  // With 0 and 2 chosen before and 2 and 3 wanted now, 3 is added, 0 is removed, and 2 runs on
  // undisturbed.
  std::set_difference(wanted.begin(), wanted.end(), old.begin(), old.end(), std::back_inserter(added));
  std::set_difference(old.begin(), old.end(), wanted.begin(), wanted.end(), std::back_inserter(removed));
  // The queue is replaced even when the choice is the same, which puts it back in position order.
  downloadQueue_ = std::move(queue);
  if (added.empty() && removed.empty()) return S_OK;
  const bool started = basic_ != nullptr && basic_->GetStatusValue() == TS_Started;
  std::vector<uint64_t> chosen, unchosen;
  for (ULONG position : added) {
    CTaskBasic* task = GetSubTaskAt(position);
    if (started) StartSubTask(task);
    chosen.push_back(task->GetTaskId());
  }
  for (ULONG position : removed) {
    CTaskBasic* task = GetSubTaskAt(position);
    StopSubTask(task);
    unchosen.push_back(task->GetTaskId());
  }
  OnChoiceChanged(added, chosen, removed, unchosen);
  // The pass runs once, after all starts and stops, so it plans with the finished choice.
  if (started) ScheduleSubTasks(downloadingSubTaskCount_, smartMoveTimeout_);
  return S_OK;
}

// Tells listeners of a changed choice, stores it and brings the group's figures up to date. The
// queue must already hold the new choice.
void CGroupTask::OnChoiceChanged(std::span<const ULONG> added, std::span<const uint64_t> chosen,
                                 std::span<const ULONG> removed, std::span<const uint64_t> unchosen) {
  if (taskMgr_ == nullptr || basic_ == nullptr) return;
  taskMgr_->GetFirers().groupTask.FireDownloadSubTaskChanged(
      this, added.empty() ? nullptr : added.data(), static_cast<ULONG>(added.size()),
      removed.empty() ? nullptr : removed.data(), static_cast<ULONG>(removed.size()));
  std::unique_ptr<CSetGroupTaskDownloadSubTaskCommand> command;
  HRESULT made = CSetGroupTaskDownloadSubTaskCommand::Create(command, chosen, unchosen);
  if (made == S_OK) PostWhenStored(made, std::move(command));
  const bool posted = PostRefreshCommand(*this, chosen, unchosen);
  // If no refresh command could be posted, an inactive group is recomputed here; an active one is
  // recomputed by QueryEngineInfo.
  if (!posted && !basic_->IsActive()) UpdateFromSubTasks(TRUE);
}

// Gives the chosen positions in a new array that the caller must hand back to
// FreeDownloadSubTaskArray. With nothing chosen the array is null, the count 0 and the result
// S_OK.
HRESULT CGroupTask::GetDownloadSubTask(ULONG** positions, ULONG* count) {
  if (positions == nullptr || count == nullptr) return E_INVALIDARG;
  *positions = nullptr;
  *count = static_cast<ULONG>(downloadQueue_.size());
  if (downloadQueue_.empty()) return S_OK;
  auto* array = new (std::nothrow) ULONG[downloadQueue_.size()];
  if (array == nullptr) return E_OUTOFMEMORY;
  for (size_t i = 0; i < downloadQueue_.size(); ++i) array[i] = static_cast<ULONG>(PositionOf(downloadQueue_[i]));
  // The queue may be in scheduling order, but callers get the positions in ascending order.
  std::sort(array, array + downloadQueue_.size());
  *positions = array;
  return S_OK;
}

// Matches the new[] in GetDownloadSubTask; null is allowed.
HRESULT CGroupTask::FreeDownloadSubTaskArray(ULONG* positions) {
  delete[] positions;
  return S_OK;
}

}  // namespace QzTessary
