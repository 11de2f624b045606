/*
 * Rebuilds a group from its stored rows during a load. ReadMainColumns restores the settings and
 * parks the stored order; ReadOwnedRow then lists each sub-task and collects the chosen ones'
 * figures in the refresh table; FinishOwnedRows applies the parked order and copies the table's
 * sums into the group. The step bits say which level is loaded, and with both set one row serves
 * both levels.
 */
#include "tasktypes/group/CGroupTaskRowReader.h"

#include "foundation/event/TaskEventFirers.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "taskmgr/CInitialLoadJob.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/LoadColumnBlobs.h"
#include "tasktypes/group/CGroupTask.h"
#include "tasktypes/group/CGroupTaskExtra.h"

namespace QzTessary {

namespace {

// Columns of the sub-task rows (statements 22 to 25; 26 and 27 have the
// first two, then BlockInfo).
enum SubTaskColumn : size_t {
  // The values are used directly as column indexes, counted from 0, so their order must match the
  // statements' column lists; BlockInfo is column 12 here.
  kTaskId,
  kGroupTaskId,
  kType,
  kStatus,
  kRecycleTime,
  kUserRead,
  kPlayable,
  kDownloadSubTask,
  kTotalReceiveSize,
  kTotalReceiveValidSize,
  kTotalSendSize,
  kResourceSize,
  kBlockInfo,
};
// Rows read for the main-to-full step alone carry two ids before BlockInfo, hence index 2 instead
// of 12.
constexpr size_t kBlockInfoOfMainToFull = 2;

uint64_t U64At(const QzGlobal::CStorageValueVector& row, size_t column) {
  return static_cast<uint64_t>(row.GetInt64(column));
}

}  // namespace

// `main` is written only on success; after a failure the caller's pointer is as it was.
HRESULT CGroupTaskRowReader::CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) {
  tessary::platform::ComPtr<CGroupTask> group;
  HRESULT result = CGroupTask::CreateAndAttach(basic, &taskMgr_, group);
  if (SUCCEEDED(result)) main = group.Get();
  return result;
}

HRESULT CGroupTaskRowReader::CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) {
  tessary::platform::ComPtr<CGroupTaskExtra> extra;
  HRESULT result = CGroupTaskExtra::CreateAndAttach(*main, &taskMgr_, extra);
  if (SUCCEEDED(result)) full = extra.Get();
  return result;
}

// Columns: SubTaskOrder, DownloadInOrder, DownloadingSubTaskCount,
// SmartMoveTimeout.
void CGroupTaskRowReader::ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) {
  auto* group = static_cast<CGroupTask*>(main);
  // The sub-task records may not exist yet, so the order is only kept here and applied in
  // FinishOwnedRows.
  group->SetStoredSubTaskOrder(ReadSubTaskOrder(BlobColumn(row, column)));
  group->SetDownloadInOrderField(row.GetInt32(column + 1) != 0);
  // The column is signed: a stored -1 becomes 0xFFFFFFFF, which is kNoLimit.
  group->SetDownloadingSubTaskCountField(static_cast<uint32_t>(row.GetInt32(column + 2)));
  group->SetSmartMoveTimeoutField(static_cast<uint32_t>(row.GetInt32(column + 3)));
  // `column` is shared with the caller and must end up past the group's own columns.
  column += kMainColumnCount;
}

// Returns the listed record, or null when the row is skipped. A record already in the cache keeps
// its own fields; the row's status, recycle time and flags are applied only to a newly made one.
CTaskBasic* CGroupTaskRowReader::ReadSubTaskRecord(CGroupTask& group, const QzGlobal::CStorageValueVector& row) {
  const uint64_t id = U64At(row, kTaskId);
  const bool chosen = row.GetInt32(kDownloadSubTask) != 0;
  if (auto* cached = dynamic_cast<CTaskBasic*>(taskMgr_.GetTaskCache().FindTask(id))) {
    // Only a record still owned by this group is listed again.
    if (cached->GetOwnerGroupTask() != group.CTask::GetBasic()) return nullptr;
    group.AppendSubTask(cached);
    if (chosen) group.AddDownloadSubTask(cached);
    return cached;
  }
  const auto type = static_cast<uint32_t>(row.GetInt32(kType));
  // A group row is refused because groups do not nest; a type without a row kind is refused as
  // well.
  if (type == TT_Group || TaskRowKind(type) == kLoadKindNone) return nullptr;
  tessary::platform::ComPtr<CTaskBasic> task;
  if (FAILED(CTaskBasic::Create(task))) return nullptr;
  task->SetTaskId(id);
  RestoreStoredBasicFields(*task, type, static_cast<uint32_t>(row.GetInt32(kStatus)), row.GetInt64(kRecycleTime),
                           row.GetInt32(kUserRead) != 0, row.GetInt32(kPlayable) != 0);
  // Registration comes before listing, so a refused record never enters the group's lists. The
  // event comes last, so its listeners meet a task that is registered, listed and, if chosen,
  // queued.
  if (!taskMgr_.RegisterTask(task.Get())) return nullptr;
  group.AppendSubTask(task.Get());
  if (chosen) group.AddDownloadSubTask(task.Get());
  taskMgr_.GetTaskBasicEventFirer().FireInitialized(task.Get());
  return task.Get();
}

void CGroupTaskRowReader::ReadOwnedRow(CTask* main, LoadStep step, const QzGlobal::CStorageValueVector& row) {
  auto* group = static_cast<CGroupTask*>(main);
  CTaskBasic* task = nullptr;
  size_t blockColumn = kBlockInfoOfMainToFull;
  if ((step & kLoadBasicToMain) != 0) {
    task = ReadSubTaskRecord(*group, row);
    blockColumn = kBlockInfo;
  } else if (auto* cached = dynamic_cast<CTaskBasic*>(taskMgr_.GetTaskCache().FindTask(U64At(row, kTaskId)))) {
    // The cache holds tasks from outside the group too, so a cached task counts only if this group
    // lists it.
    task = group->GetSubTaskIndexOf(cached) >= 0 ? cached : nullptr;
  }
  // An unchosen sub-task stays listed but adds nothing to the statistics.
  if (task == nullptr || !group->IsDownloadSubTask(task)) return;
  SubTaskRefreshTable& table = group->GetRefreshTable();
  const uint64_t id = task->GetTaskId();
  // A fully loaded sub-task is recorded from its objects, which may be ahead of the stored row.
  if (CTask* loaded = task->GetMain(); loaded != nullptr && loaded->GetExtra() != nullptr) {
    table.Update(id, SubTaskRefreshInfo::Snapshot(*loaded));
    return;
  }
  // With a main object present, its sizes are not overwritten by the row's.
  if ((step & kLoadBasicToMain) != 0 && task->GetMain() == nullptr) {
    table.SetStoredField(id, &SubTaskRefreshInfo::TotalReceiveSize, U64At(row, kTotalReceiveSize));
    table.SetStoredField(id, &SubTaskRefreshInfo::TotalReceiveValidSize, U64At(row, kTotalReceiveValidSize));
    table.SetStoredField(id, &SubTaskRefreshInfo::TotalSendSize, U64At(row, kTotalSendSize));
    table.SetStoredField(id, &SubTaskRefreshInfo::ResourceSize, U64At(row, kResourceSize));
  }
  if ((step & kLoadMainToFull) != 0) {
    const BlockChannelSums sums = SumBlocksByChannel(BlobColumn(row, blockColumn));
    std::array<uint64_t, SubTaskRefreshInfo::kChannels> sizes{};
    for (size_t c = 0; c < sizes.size(); ++c) sizes[c] = sums[c];
    table.SetStoredChannelSizes(id, sizes);
  }
}

void CGroupTaskRowReader::FinishOwnedRows(CTask* main, LoadStep step) {
  auto* group = static_cast<CGroupTask*>(main);
  const SubTaskRefreshInfo& sums = group->GetRefreshTable().Aggregate();
  if ((step & kLoadBasicToMain) != 0) {
    // Order and queue are settled before the pending mark is cleared, because UpdateFromSubTasks
    // does nothing while it is set; clearing it earlier would allow a recomputation from a
    // half-built list.
    group->MergeSubTasks(group->TakeStoredSubTaskOrder());
    group->SetSubTasksPending(false);
    group->SetTotalReceiveSizeField(sums.TotalReceiveSize, FALSE);
    group->SetTotalSendSizeField(sums.TotalSendSize, FALSE);
    group->SetResourceSizeField(sums.ResourceSize, FALSE);
    group->SetTotalReceiveValidSizeField(sums.TotalReceiveValidSize, TRUE);
  }
  // The channel sums belong to the full object, so a load that stops at the main level leaves them
  // out.
  if (CTaskExtra* extra = group->CTask::GetExtra(); extra != nullptr && (step & kLoadMainToFull) != 0)
    extra->SetChannelReceiveSizes(sums.ChannelSizes);
}

}  // namespace QzTessary
