// CGroupTask: creation, the COM getters and the settings.

#include "tasktypes/group/CGroupTask.h"

#include <algorithm>
#include <new>

#include "foundation/util/FileUtil.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/group/CCreateGroupTaskCommand.h"
#include "tasktypes/group/CGroupTaskExtra.h"
#include "tasktypes/PostSetCommand.h"

namespace QzTessary {

CGroupTask::CGroupTask() : subTasks_(this) {}

// The plain lists are members after held_, so they go before the
// references that keep their records alive.
CGroupTask::~CGroupTask() = default;

// Makes only the main object and links it to its record. The extra object, status detail, id and
// status are left to the caller, as Create shows.
HRESULT CGroupTask::CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, tessary::platform::ComPtr<CGroupTask>& group) {
  if (basic == nullptr) return E_INVALIDARG;
  auto* made = new (std::nothrow) CGroupTask;
  if (made == nullptr) return E_FAIL;
  basic->SetTypeField(TT_Group);
  basic->SetMain(made);
  // Held here before the task manager is known, so that this reference
  // neither pins the task nor registers it.
  group = made;
  made->SetTaskMgr(taskMgr);
  return S_OK;
}

// Builds the objects that can fail first and gives the id, status and creation time last, so a
// failed creation uses up no task id.
HRESULT CGroupTask::Create(CTaskMgr* taskMgr, const std::u16string& name, const std::u16string& description,
                           tessary::platform::ComPtr<CGroupTask>& out) {
  if (taskMgr == nullptr) return E_FAIL;
  // A group has no files; its name is made safe as every task name is.
  std::u16string safeName = name;
  tessary::SanitizeFileName(safeName);
  tessary::platform::ComPtr<CTaskBasic> basic;
  HRESULT result = CTaskBasic::Create(basic);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CGroupTask> group;
  result = CreateAndAttach(basic.Get(), taskMgr, group);
  if (FAILED(result)) return result;
  // A new group has nothing to load.
  group->subTasksPending_ = false;
  tessary::platform::ComPtr<CGroupTaskExtra> extra;
  result = CGroupTaskExtra::CreateAndAttach(*group, taskMgr, extra);
  if (SUCCEEDED(result)) result = group->EnsureStatusDetail();
  if (FAILED(result)) {
    // Unlinks the half-made group from its record before the local references are released on
    // return.
    basic->SetMain(nullptr);
    return result;
  }
  if (!description.empty()) group->SetDescriptionField(description);
  // A name that is empty, or becomes empty when made safe, leaves the name field unset.
  if (!safeName.empty()) group->SetNameField(safeName);
  basic->SetTaskId(taskMgr->AllocateTaskId());
  basic->SetStatusField(TS_StandBy);
  group->SetCreationTimeValue(taskMgr->NewTimeStamp());
  out = std::move(group);
  return S_OK;
}

// The cast is unchecked, so extra_ must be a CGroupTaskExtra or null; null stays null.
CGroupTaskExtra* CGroupTask::GetGroupExtra() const { return static_cast<CGroupTaskExtra*>(extra_); }

HRESULT CGroupTask::GetExtraInterface(ITaskExtra** extra) {
  if (extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
  *extra = static_cast<ITaskExtra*>(GetGroupExtra());
  (*extra)->AddRef();
  return S_OK;
}

BOOL CGroupTask::CreateStorageRecord() {
  if (taskMgr_ == nullptr || basic_ == nullptr) return FALSE;
  // RowsOf copies the sub-task lists and settings now, so the command does not read the group for
  // them later.
  auto command = std::make_unique<CCreateGroupTaskCommand>(CCreateGroupTaskCommand::RowsOf(*this));
  if (FAILED(command->Init(*this))) return FALSE;
  return SUCCEEDED(PostSetCommand(taskMgr_->GetCommandMgr(), std::move(command)));
}

// Reaches only the sub-tasks in the download queue; the others keep the reason they have. An empty
// queue still answers S_OK.
HRESULT CGroupTask::SetStopReason(uint32_t reason) {
  for (CTaskBasic* task : downloadQueue_) task->SetStopTaskReason(reason);
  return S_OK;
}

void CGroupTask::ResetForReDownload() {
  CTask::ResetForReDownload();
  refresh_.ResetTransfers();
}

// One continuable sub-task in the download queue is enough for the whole group. Sub-tasks without
// a main object or an interface are passed over, and an empty queue answers S_FALSE.
HRESULT CGroupTask::IsContinuable() {
  for (CTaskBasic* task : downloadQueue_) {
    CTask* main = task->GetMain();
    tessary::platform::ComPtr<ITask> face;
    if (main != nullptr && SUCCEEDED(main->GetTaskInterface(face.Out())) && face->IsContinuable() == S_OK)
      return S_OK;
  }
  return S_FALSE;
}

// ---- Reading the sub-tasks.

HRESULT CGroupTask::GetSubTaskCount(ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = GetSubTaskCount();
  return S_OK;
}

CTaskBasic* CGroupTask::GetSubTaskAt(uint32_t position) const {
  return static_cast<CTaskBasic*>(subTasks_.GetTask(position));
}

// Tells a position past the end (E_INVALIDARG) from a position in range that holds no task
// (E_FAIL). GetSubTask answers GEN_E_NOT_FOUND for the first case instead.
HRESULT CGroupTask::SubTaskAtChecked(ULONG position, CTaskBasic*& task) const {
  if (position >= GetSubTaskCount()) return E_INVALIDARG;
  task = GetSubTaskAt(position);
  return task != nullptr ? S_OK : E_FAIL;
}

HRESULT CGroupTask::GetSubTask(ULONG position, ITaskBasic** task) {
  // The caller's pointer must be null on entry, so that a reference it still holds is not
  // overwritten and leaked.
  if (task == nullptr || *task != nullptr) return E_INVALIDARG;
  if (position >= GetSubTaskCount()) return GEN_E_NOT_FOUND;
  CTaskBasic* found = GetSubTaskAt(position);
  if (found == nullptr) return E_FAIL;
  return found->QueryInterface(IID_ITaskBasic, reinterpret_cast<void**>(task));
}

int32_t CGroupTask::PositionOf(const CTaskBasic* task) const {
  return subTasks_.GetTaskIndex(const_cast<CTaskBasic*>(task));
}

// Finds our record for an interface pointer without casting the pointer itself. The id it reports
// only selects a cached record, which must then be the very same object: a foreign object
// reporting id 7 gives null even when record 7 exists.
CTaskBasic* CGroupTask::KernelTaskOf(ITaskBasic* task) const {
  ULONGLONG id = 0;
  if (task == nullptr || taskMgr_ == nullptr || FAILED(task->GetId(&id))) return nullptr;
  // Only a record the cache holds under its own id is trusted as ours.
  auto* cached = dynamic_cast<CTaskBasic*>(taskMgr_->GetTaskCache().FindTask(id));
  if (cached == nullptr || static_cast<ITaskBasic*>(cached) != task) return nullptr;
  return cached;
}

HRESULT CGroupTask::GetSubTaskIndex(ITaskBasic* task, ULONG* position) {
  if (task == nullptr || position == nullptr) return E_INVALIDARG;
  CTaskBasic* found = KernelTaskOf(task);
  // A task that is not cached or not in this group is no error: the position becomes 0xFFFFFFFF
  // and the answer is S_FALSE.
  const int32_t index = found != nullptr ? PositionOf(found) : -1;
  *position = index >= 0 ? static_cast<ULONG>(index) : 0xFFFFFFFF;
  return index >= 0 ? S_OK : S_FALSE;
}

HRESULT CGroupTask::GetSubTaskCountByStatus(ULONG status, ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  ULONG found = 0;
  for (uint32_t i = 0; i < GetSubTaskCount(); ++i) {
    CTaskBasic* task = GetSubTaskAt(i);
    if (task != nullptr && task->GetStatusValue() == status) ++found;
  }
  *count = found;
  return S_OK;
}

// Keeps the list order but skips empty places, so the result can be shorter than GetSubTaskCount
// and an index into it need not be a sub-task position.
std::vector<uint64_t> CGroupTask::GetSubTaskIds() const {
  std::vector<uint64_t> ids;
  for (uint32_t i = 0; i < GetSubTaskCount(); ++i)
    if (CTaskBasic* task = GetSubTaskAt(i)) ids.push_back(task->GetTaskId());
  return ids;
}

// The ids come in queue order, which need not be the order of GetSubTaskIds.
std::vector<uint64_t> CGroupTask::GetDownloadSubTaskIds() const {
  std::vector<uint64_t> ids;
  for (CTaskBasic* task : downloadQueue_) ids.push_back(task->GetTaskId());
  return ids;
}

// Compares record pointers, not ids.
bool CGroupTask::IsDownloadSubTask(const CTaskBasic* subTask) const {
  return std::find(downloadQueue_.begin(), downloadQueue_.end(), subTask) != downloadQueue_.end();
}

// A sub-task that is still starting or stopping counts as active, as does a waiting one that has
// an engine task. Two started, one stop-pending and one stand-by without an engine task give 3.
uint32_t CGroupTask::CountActiveSubTasks() const {
  uint32_t count = 0;
  for (uint32_t i = 0; i < GetSubTaskCount(); ++i) {
    CTaskBasic* task = GetSubTaskAt(i);
    if (task == nullptr) continue;
    const uint32_t status = task->GetStatusValue();
    if (status == TS_StartPending || status == TS_Started || status == TS_StopPending ||
        task->IsWaitingWithEngineTask())
      ++count;
  }
  return count;
}

// ---- Settings.

void CGroupTask::PostWhenStored(HRESULT made, std::unique_ptr<QzGlobal::CCommand> command) {
  // A group not yet stored posts nothing; its current settings go into storage with the rows that
  // CreateStorageRecord copies.
  if (taskMgr_ == nullptr || !IsPersistent()) return;
  // Only S_OK counts as made here; another success code such as S_FALSE is treated like a failure.
  // The changed value stays in memory either way.
  if (made != S_OK || !command) {
    tessary::platform::LogCause("group task: a change could not be made into a command and stays unsaved");
    return;
  }
  PostSetCommand(taskMgr_->GetCommandMgr(), std::move(command));
}

// These field setters change memory only and answer whether the value differed. Posting the change
// and acting on it is left to the methods that call them.
bool CGroupTask::SetDownloadInOrderField(bool on) { return AssignIfChanged(downloadInOrder_, on); }
bool CGroupTask::SetDownloadingSubTaskCountField(uint32_t count) {
  return AssignIfChanged(downloadingSubTaskCount_, count);
}
bool CGroupTask::SetSmartMoveTimeoutField(uint32_t seconds) { return AssignIfChanged(smartMoveTimeout_, seconds); }

HRESULT CGroupTask::DownloadInOrder(BOOL inOrder) {
  // Any nonzero BOOL becomes true before the comparison, so passing 5 while the setting is on
  // counts as unchanged and neither posts nor sorts.
  if (!SetDownloadInOrderField(inOrder != FALSE)) return S_FALSE;
  if (basic_ != nullptr) {
    std::unique_ptr<CSetGroupTaskDownloadInOrderCommand> command;
    HRESULT made = CSetGroupTaskDownloadInOrderCommand::Create(command, basic_->GetTaskId(),
                                                               static_cast<int32_t>(downloadInOrder_));
    PostWhenStored(made, std::move(command));
  }
  // Turning the setting off leaves the queue in its present order.
  if (downloadInOrder_) SortDownloadQueue();
  return S_OK;
}

// Shared tail of the two scheduling setters. The new value is already in its field when this runs,
// because the setter is called to produce the changed argument; the scheduling call below
// therefore sees both current settings.
template <class Command>
HRESULT CGroupTask::ApplySchedulingSetting(bool changed, uint32_t value) {
  if (!changed) return S_FALSE;
  // Without a record there is no id to store under and no status to look at, so the change stays
  // in memory and still succeeds.
  if (basic_ == nullptr) return S_OK;
  std::unique_ptr<Command> command;
  HRESULT made = Command::Create(command, basic_->GetTaskId(), static_cast<int32_t>(value));
  PostWhenStored(made, std::move(command));
  // A running group applies it at once.
  if (basic_->GetStatusValue() == TS_Started) ScheduleSubTasks(downloadingSubTaskCount_, smartMoveTimeout_);
  return S_OK;
}

HRESULT CGroupTask::SetDownloadingSubTaskCount(ULONG count) {
  return ApplySchedulingSetting<CSetGroupTaskDownloadingSubTaskCountCommand>(SetDownloadingSubTaskCountField(count),
                                                                             count);
}

HRESULT CGroupTask::GetDownloadingSubTaskCount(ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = downloadingSubTaskCount_;
  return S_OK;
}

HRESULT CGroupTask::SetSmartMoveTimeout(ULONG seconds) {
  return ApplySchedulingSetting<CSetGroupTaskSmartMoveTimeoutCommand>(SetSmartMoveTimeoutField(seconds), seconds);
}

HRESULT CGroupTask::GetSmartMoveTimeout(ULONG* seconds) {
  if (seconds == nullptr) return E_INVALIDARG;
  *seconds = smartMoveTimeout_;
  return S_OK;
}

}  // namespace QzTessary
