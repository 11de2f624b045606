/*
 * Keeps a task's main data in step with its storage rows, its category, its event listeners and
 * its engine task. Property setters change the field in memory, stop if nothing changed, then post
 * a storage command for persistent tasks and tell the manager. StartInEngine, StopInEngine and
 * DeleteInEngine carry the task through the engine, calling hooks before and after that pass each
 * step to the extra record. An engine task holds a reference on this object, and the last Release
 * shuts it down. The counters are plain, so all of this needs the owning thread.
 */
#include "task/CTask.h"

#include <utility>

#include "category/CCategoryMgr.h"
#include "foundation/event/TaskEventFirers.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/PathText.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "platform/file/FileSystem.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"
#include "task/CSubTaskGroup.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/PostTaskPropertyCommand.h"
#include "task/detail/CTaskStatusDetailT.h"
#include "taskmgr/CTaskMgr.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// Bits of the change mask given to the task manager; one call may combine several. The save path
// (0x1) and the description (0x4) pass theirs as literals below.
constexpr uint32_t kChangeName = 0x2;
constexpr uint32_t kChangeNameExtension = 0x8000;
constexpr uint32_t kChangeCommitted = 0x100000;
constexpr uint32_t kChangeCompletionTime = 0x200000;
// The engine's sub-file index for the whole task.
constexpr int kWholeTask = -1;

uint32_t EngineId(int32_t engineTaskId) { return static_cast<uint32_t>(engineTaskId); }

// Owning thread only, like every main object.
LONG g_liveMainCount = 0;

}  // namespace

// The module lock pairs with the Unlock in the destructor, so the module counts as in use while a
// task object lives.
CTask::CTask() {
  ++g_liveMainCount;
  tessary::platform::ComModule::Instance().Lock();
}

CTask::~CTask() {
  SetExtra(nullptr);
  tessary::platform::ComModule::Instance().Unlock();
  --g_liveMainCount;
}

LONG CTask::GetLiveTaskMainDataCount() { return g_liveMainCount; }

ULONG CTask::AddRef() {
  ULONG count = ++refCount_;
  // The step from 1 to 2 marks the first holder besides the base reference. From then on this
  // object also holds its record, so the record cannot vanish under an outside user.
  if (count == 2 && !destroying_) {
    // Counted first, so that the cache sees an object held from outside.
    if (taskMgr_ != nullptr && basic_ != nullptr) taskMgr_->RegisterTask(basic_);
    if (basic_ != nullptr) {
      basic_->AddRef();
      heldBasic_ = basic_;
    }
  }
  return count;
}

ULONG CTask::Release() {
  ULONG count = --refCount_;
  // During Shutdown the count still moves but triggers nothing, so references dropped there cannot
  // start a second deletion.
  if (destroying_) return count;
  if (count == 1) {
    if (taskMgr_ != nullptr && basic_ != nullptr && !KeepsMainPin()) taskMgr_->ReleaseMainPin(basic_);
    // Last: the record may hold the only other reference to this object.
    if (CTaskBasic* held = std::exchange(heldBasic_, nullptr)) held->Release();
  } else if (count == 0) {
    Shutdown();
    delete this;
  }
  return count;
}

// The order matters: the last engine figures are fetched while the engine task still exists, then
// that task is dropped. Only afterwards are the back pointers in the extra record and the status
// detail cleared, since either may outlive this object.
void CTask::Shutdown() {
  destroying_ = true;
  QueryEngineInfo(TRUE);
  DeleteInEngine();
  if (extra_ != nullptr) extra_->SetMain(nullptr);
  if (statusDetail_ != nullptr) statusDetail_->ClearTask();
  statusDetail_ = nullptr;
  statusDetailInterface_.Reset();
  basic_ = nullptr;
}

// ---- The status detail.

HRESULT CTask::CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) {
  using SharedDetail = tessary::platform::ComObject<CTaskStatusDetailT<ITaskStatusDetail>>;
  return SharedDetail::CreateInterface(IID_ITaskStatusDetail, detail.OutVoid());
}

// Creates the detail on first use and returns S_OK at once when it exists. It is connected to the
// task before UpdateStatusDetail fills it.
HRESULT CTask::EnsureStatusDetail() {
  if (statusDetail_ != nullptr) return S_OK;
  tessary::platform::ComPtr<ITaskStatusDetail> created;
  HRESULT result = CreateStatusDetail(created);
  if (FAILED(result)) return result;
  void* implementation = nullptr;
  // The object answers IID_NULL with its implementation pointer, which must be a
  // CTaskStatusDetail* for the cast below to hold. The raw pointer is valid only as long as
  // statusDetailInterface_ keeps the object alive.
  created->QueryInterface(IID_NULL, &implementation);
  if (implementation == nullptr) return E_FAIL;
  statusDetailInterface_ = std::move(created);
  statusDetail_ = static_cast<CTaskStatusDetail*>(implementation);
  statusDetail_->SetTask(this);
  UpdateStatusDetail();
  return S_OK;
}

HRESULT CTask::GetStatusDetailInterface(ITaskStatusDetail** detail) {
  // The caller's pointer must start out null, so a reference it still holds is not overwritten and
  // leaked.
  if (detail == nullptr || *detail != nullptr) return E_INVALIDARG;
  HRESULT result = EnsureStatusDetail();
  if (FAILED(result)) return result;
  return statusDetailInterface_.CopyTo(detail);
}

void CTask::UpdateStatusDetail() {
  if (statusDetail_ == nullptr) return;
  const TaskMainData& data = GetMainData();
  statusDetail_->SetTotalReceiveValidSize(data.TotalReceiveValidSize, false);
  statusDetail_->SetTotalReceiveSize(data.TotalReceiveSize, false);
  statusDetail_->SetResourceSize(data.ResourceSize);
  statusDetail_->SetFileCreated((data.Flags & TaskMainData::kFileCreated) != 0);
  statusDetail_->SetDownloadingPeriod(TaskElapsedSeconds(*this));
}

void CTask::OnEngineTaskReady() {
  EnsureStatusDetail();
  // Forced, because a new engine task counts its received bytes from zero again and a plain set
  // may only grow the value.
  if (statusDetail_ != nullptr) statusDetail_->SetReceiveSize(0, true);
}

void CTask::SetTaskMgr(CTaskMgr* taskMgr) {
  taskMgr_ = taskMgr;
}

// Without an extra record a task counts as persistent.
bool CTask::IsPersistent() const { return extra_ == nullptr || extra_->IsPersistent(); }

bool CTask::IsReleasable() {
  const TaskMainData& data = GetMainData();
  // A count of at most 1 means nobody outside holds the object. An uncommitted or non-persistent
  // task must stay loaded, as its data cannot be read back from storage.
  return refCount_ <= 1 && IsCommitted() && IsPersistent() && data.CacheLockLevel == 0 && !KeepsMainPin();
}

void CTask::NotifyCategoryChanged(uint32_t changeMask) {
  if (taskMgr_ != nullptr) taskMgr_->NotifyTaskChanged(basic_, changeMask);
}

// Shared tail of the setters, called once the field has its new value. Storage comes first, so if
// the command cannot be posted neither the category nor the listeners hear of the change. Callers
// must have checked taskMgr_, which is used here without a test.
template <class Post, class Fire>
HRESULT CTask::AnnounceChange(uint32_t changeMask, Post post, Fire fire) {
  if (IsPersistent()) {
    HRESULT result = PostTaskPropertyCommand(taskMgr_, post);
    if (FAILED(result)) return result;
  }
  if (changeMask != 0) NotifyCategoryChanged(changeMask);
  fire(taskMgr_->GetTaskEventFirer());
  return S_OK;
}

HRESULT CTask::SetName(const std::u16string& name) {
  if (name.empty()) return E_INVALIDARG;
  // Taken before SetNameField overwrites the old name. Going from "a.zip" to "b.zip" reports 0x2,
  // while "a.zip" to "a.rar" adds the extension bit and reports 0x8002.
  std::u16string oldExtension = tessary::GetFileExtension(GetMainData().Name);
  if (!SetNameField(name)) return S_FALSE;
  if (taskMgr_ == nullptr || basic_ == nullptr) return S_FALSE;
  uint32_t mask = kChangeName;
  if (tessary::GetFileExtension(name) != oldExtension) mask |= kChangeNameExtension;
  return AnnounceChange(
      mask,
      [&](CTaskPropertyCommandMaker& maker, CTaskPropertyCommandMaker::CommandPtr& command) {
        return maker.MakeNameCommand(basic_->GetTaskId(), name, command);
      },
      [&](QzGlobal::CTaskEventFirer& firer) { firer.FireNameChanged(AsTaskInterface()); });
}

void CTask::SetCompletionTimeNow() {
  if (taskMgr_ == nullptr || basic_ == nullptr) return;
  // One stamp serves both the field and the row, so memory and storage agree exactly.
  uint64_t stamp = taskMgr_->NewTimeStamp();
  SetCompletionTimeField(stamp);
  NotifyCategoryChanged(kChangeCompletionTime);
  if (!IsPersistent()) return;
  PostTaskPropertyCommand(taskMgr_, [&](CTaskPropertyCommandMaker& maker,
                                        CTaskPropertyCommandMaker::CommandPtr& command) {
    return maker.MakeCompletionTimeCommand(basic_->GetTaskId(), stamp, command);
  });
}

// Returns 1 only when a storage command was posted. A 0 does not mean the field is unchanged: a
// detached or non-persistent task takes the new value and still returns 0.
uint32_t CTask::SetResourceSize(uint64_t value, BOOL force) {
  if (!SetResourceSizeField(value, force)) return 0;
  if (taskMgr_ == nullptr || basic_ == nullptr || !IsPersistent()) return 0;
  HRESULT result = PostTaskPropertyCommand(taskMgr_, [&](CTaskPropertyCommandMaker& maker,
                                                         CTaskPropertyCommandMaker::CommandPtr& command) {
    return maker.MakeResourceSizeCommand(basic_->GetTaskId(), value, command);
  });
  return SUCCEEDED(result) ? 1 : 0;
}

void CTask::SetFileCreated(BOOL on) {
  uint32_t& flags = GetMainData().Flags;
  uint32_t value = on ? (flags | TaskMainData::kFileCreated) : (flags & ~TaskMainData::kFileCreated);
  // Works on the whole flag word but compares before storing, so repeating the same state posts no
  // command.
  if (!AssignIfChanged(flags, value)) return;
  if (taskMgr_ == nullptr || basic_ == nullptr || !IsPersistent()) return;
  PostTaskPropertyCommand(taskMgr_, [&](CTaskPropertyCommandMaker& maker,
                                        CTaskPropertyCommandMaker::CommandPtr& command) {
    return maker.MakeFileCreatedCommand(basic_->GetTaskId(), on ? TRUE : FALSE, command);
  });
}

HRESULT CTask::SetSavePathProperty(const WCHAR* path) {
  if (path == nullptr) return E_INVALIDARG;
  std::u16string value(path);
  // The separator is added before the comparison, so the same folder given without one counts as
  // unchanged and fires no event.
  if (value.empty() || !tessary::IsPathSeparator(value.back())) value += tessary::kPathSeparator;
  if (!AssignIfChanged(GetMainData().SavePath, value)) return S_OK;
  if (taskMgr_ == nullptr || basic_ == nullptr) return S_OK;
  return AnnounceChange(
      0x1,
      [&](CTaskPropertyCommandMaker& maker, CTaskPropertyCommandMaker::CommandPtr& command) {
        return maker.MakeSavePathCommand(basic_->GetTaskId(), value, command);
      },
      [&](QzGlobal::CTaskEventFirer& firer) { firer.FireSavePathChanged(AsTaskInterface()); });
}

HRESULT CTask::SetDescriptionProperty(const WCHAR* text) {
  if (text == nullptr) return E_INVALIDARG;
  if (basic_ == nullptr) return KRN_E_OBJECT_DETACHED;
  std::u16string value(text);
  if (!SetDescriptionField(value) || taskMgr_ == nullptr) return S_OK;
  return AnnounceChange(
      0x4,
      [&](CTaskPropertyCommandMaker& maker, CTaskPropertyCommandMaker::CommandPtr& command) {
        return maker.MakeDescriptionCommand(basic_->GetTaskId(), value, command);
      },
      [&](QzGlobal::CTaskEventFirer& firer) { firer.FireDescriptionChanged(AsTaskInterface()); });
}

HRESULT CTask::SetAdditionalFlagProperty(ULONG index, BOOL on) {
  if (index > 1) return E_INVALIDARG;
  // Index 0 is bit 0x1 and index 1 is bit 0x2. The storage command carries the whole word, not
  // just the changed bit.
  uint32_t bit = 1u << index;
  uint32_t value = on ? (additionalFlags_ | bit) : (additionalFlags_ & ~bit);
  if (!AssignIfChanged(additionalFlags_, value)) return S_FALSE;
  if (taskMgr_ == nullptr || basic_ == nullptr) return S_OK;
  // Unlike AnnounceChange, the event is fired before the command is posted, so listeners hear of
  // the change even if posting fails.
  taskMgr_->GetTaskEventFirer().FireAdditionFlagChanged(AsTaskInterface(), static_cast<LONG>(index));
  if (!IsPersistent()) return S_OK;
  return PostTaskPropertyCommand(taskMgr_, [&](CTaskPropertyCommandMaker& maker,
                                               CTaskPropertyCommandMaker::CommandPtr& command) {
    return maker.MakeAdditionFlagCommand(basic_->GetTaskId(), value, command);
  });
}

// For tasks that are neither running nor finished: only the recorded name changes and no file is
// touched. A finished task goes through RenameProperty instead.
HRESULT CTask::ChangeNameProperty(const WCHAR* name) {
  if (name == nullptr || *name == 0) return E_INVALIDARG;
  if (basic_ == nullptr) return KRN_E_OBJECT_DETACHED;
  if (basic_->IsActive()) return KRN_E_TASK_ACTIVE;
  if (basic_->GetStatusValue() == TS_Succeeded) return KRN_E_TASK_COMPLETED;
  return SetName(name);
}

HRESULT CTask::RenameProperty(const WCHAR* name) {
  if (name == nullptr || *name == 0) return E_INVALIDARG;
  // A separator or a dot name would let the move leave the save folder, so these are refused
  // before anything else is looked at.
  std::u16string newName(name);
  if (newName == u"." || newName == u".." ||
      newName.find_first_of(u"/\\") != std::u16string::npos) {
    return E_INVALIDARG;
  }
  if (basic_ == nullptr) return KRN_E_OBJECT_DETACHED;
  if (basic_->GetStatusValue() != TS_Succeeded) return KRN_E_TASK_NOT_COMPLETED;
  TaskMainData& data = GetMainData();
  if (newName == data.Name) return S_OK;
  // A group changes only its recorded name; for other types the file on disk is moved first, so a
  // failed move leaves the old name in place.
  if (basic_->GetTypeField() != TT_Group) {
    std::u16string folder = tessary::EnsureTrailingBackslash(data.SavePath);
    DWORD error = tessary::platform::MovePath(folder + data.Name, folder + newName, false);
    if (error == 2) return KRN_E_FILE_NOT_FOUND;
    // Both codes are reported to the caller as a target that already exists.
    if (error == 80 || error == 183) return KRN_E_FILE_EXISTS;
    if (error != 0) return E_FAIL;
  }
  SetName(newName);
  return S_OK;
}

HRESULT CTask::CommitTask() {
  if (taskMgr_ == nullptr) return E_FAIL;
  TaskMainData& data = GetMainData();
  // A second commit succeeds without another notice or another set of rows.
  if ((data.Flags & TaskMainData::kCommitted) != 0) return S_OK;
  data.Flags |= TaskMainData::kCommitted;
  NotifyCategoryChanged(kChangeCommitted);
  // A non-persistent task is committed in memory alone and keeps its flag without rows.
  if (extra_ != nullptr && !extra_->IsPersistent()) return S_OK;
  if (CreateStorageRecord()) return S_OK;
  // Left set, later setters would update rows that were never made, and the
  // task would be gone at the next start.
  data.Flags &= ~TaskMainData::kCommitted;
  tessary::platform::LogCause("a task's rows could not be created: the task stays uncommitted");
  return E_FAIL;
}

void CTask::ApplyEngineFigures(const TaskEngineFigures& figures) {
  const TaskMainData& data = GetMainData();
  TaskEngineFigures now = figures;
  // The engine's values for these four fields are replaced by the task's own, which also cover
  // earlier runs. The mask then comes from comparing with the figures applied last time.
  now.totalReceiveValidSize = data.TotalReceiveValidSize;
  now.totalSendSize = data.TotalSendSize;
  now.resourceSize = data.ResourceSize;
  now.downloadingPeriod = TaskElapsedSeconds(*this);
  uint32_t mask = ChangedEngineFigureMask(engineFigures_, now);
  // Stored before the notice goes out, so code that reads the figures in response finds the new
  // ones.
  engineFigures_ = now;
  hasEngineFigures_ = true;
  if (mask != 0) NotifyCategoryChanged(mask);
  // A chosen sub-task's figures are part of its group's.
  if (basic_ == nullptr) return;
  if (CSubTaskGroup* group = SubTaskGroupOf(basic_->GetOwnerGroupTask())) group->UpdateSubTaskInfo(*this);
}

// ---- Shared virtual operations.

HRESULT CTask::SetStopReason(uint32_t reason) {
  if (extra_ != nullptr) AssignIfChanged(extra_->GetFullData().StopReason, reason);
  return S_OK;
}

// Brings the status back to one that needs no engine. A foreground task that was starting or
// running ends in TS_StartWaiting; a background one passes through TS_StopPending to TS_Stopped. A
// task already stopping becomes stopped, and other states stay as they are.
void CTask::RestartAfterEngineCrash() {
  if (basic_ == nullptr) return;
  uint32_t before = basic_->GetStatusValue();
  if (before == TS_StartPending) basic_->SetStatus(TS_Started);
  if (basic_->GetStatusValue() == TS_Started) {
    bool background = (basic_->GetFlags() & CTaskBasic::kBackground) != 0;
    basic_->SetStatus(background ? TS_StopPending : TS_StartWaiting);
  }
  if (basic_->GetStatusValue() == TS_StopPending) basic_->SetStatus(TS_Stopped);
  // Runs the hooks around a stop without asking the engine to stop, for tasks that were starting
  // or running.
  if (before == TS_StartPending || before == TS_Started) {
    BeforeStopInEngine();
    AfterStopInEngine();
  }
  // Last, because it can drop the reference that keeps this object alive.
  DeleteInEngine();
}

void CTask::ResetForReDownload() {
  // The fields are cleared before the status detail, since UpdateStatusDetail copies them from
  // here.
  TaskMainData& data = GetMainData();
  data.TotalReceiveSize = 0;
  data.TotalSendSize = 0;
  data.TotalReceiveValidSize = 0;
  data.Flags &= ~TaskMainData::kFileCreated;
  data.CompletionTime = 0;
  data.DownloadingPeriod = 0;
  if (statusDetail_ != nullptr) {
    // A reset takes bytes back, which the growth-only rule would refuse.
    statusDetail_->SetReceiveSize(0, true);
    statusDetail_->SetTotalReceiveValidSize(0, true);
    statusDetail_->SetTotalReceiveSize(0, true);
    UpdateStatusDetail();
  }
  if (extra_ != nullptr) extra_->ResetStatistics();
}

// In this group of calls the sub-file index and the text lengths are ignored, and the request
// covers the whole task. S_OK says only that an engine task existed and the call was passed on;
// the engine's own result is not looked at.
HRESULT CTask::EnableDCDN(int32_t, const char* text, uint32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_EnableDCDN(EngineId(engineTaskId_), kWholeTask, text);
  return S_OK;
}

HRESULT CTask::EnableDcdnWithToken(int32_t, const char* text, uint32_t, const char* token, uint32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_EnableDcdnWithToken(EngineId(engineTaskId_), kWholeTask, text, token);
  return S_OK;
}

HRESULT CTask::EnableDcdnWithSession(int32_t, const char* first, uint32_t, const char* second, uint32_t,
                                     const char* third, uint32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_EnableDcdnWithSession(EngineId(engineTaskId_), kWholeTask, first, second, third);
  return S_OK;
}

HRESULT CTask::DisableDCDN(int32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_DisableDCDN(EngineId(engineTaskId_), kWholeTask);
  return S_OK;
}

HRESULT CTask::EnableFreeDcdn(int32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_EnableFreeDcdn(EngineId(engineTaskId_), kWholeTask);
  return S_OK;
}

HRESULT CTask::DisableFreeDcdn(int32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_DisableFreeDcdn(EngineId(engineTaskId_), kWholeTask);
  return S_OK;
}

HRESULT CTask::QueryFreeDcdnAccelerate(int32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_QueryFreeDcdnAccelerate(EngineId(engineTaskId_), kWholeTask);
  return S_OK;
}

HRESULT CTask::SetFreeDcdnDownloadSpeedLimit(uint32_t limit) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_SetFreeDcdnDownloadSpeedLimit(EngineId(engineTaskId_), limit);
  return S_OK;
}

// Takes the references that belong to the engine task, one on this object and one on the extra
// record. DeleteInEngine gives both back, so each created engine task needs exactly one call.
void CTask::HoldForEngineTask() {
  EnsureStatusDetail();
  AddRef();
  if (extra_ != nullptr) extra_->AddRef();
}

// The result and the existence of an engine task are separate answers. With
// KRN_E_TASK_DATA_DISCARDED an engine task may well exist; the old counters are then reset and
// preparation goes on, but the code is still returned. Callers must test HasEngineTask rather than
// the result.
HRESULT CTask::PrepareEngineTask(int32_t& engineHandle) {
  if (extra_ != nullptr) {
    for (uint32_t i = 0; i < 3; ++i) extra_->SetPendingBit(i, FALSE);
  }
  HRESULT result = S_OK;
  if (!HasEngineTask()) {
    result = CreateEngineTask(engineHandle);
    if (result == KRN_E_TASK_DATA_DISCARDED) ResetForReDownload();
    if (!HasEngineTask()) return result;
  }
  OnEngineTaskReady();
  if (extra_ != nullptr) extra_->OnEngineTaskCreated();
  return result;
}

void CTask::AfterStartInEngine() {
  if (!HasEngineTask()) return;
  OnStartedInEngine();
  if (extra_ != nullptr) extra_->OnEngineTaskStarted();
}

void CTask::BeforeStopInEngine() {
  // Pushed before the stop, because AfterStopInEngine clears the engine data.
  if (extra_ != nullptr) extra_->PushTaskExtInfo();
}

void CTask::AfterStopInEngine() {
  if (extra_ != nullptr) extra_->ClearEngineData();
}

void CTask::BeforeDeleteInEngine() {
  // The kernel keeps the bytes of deleted engine tasks in its totals.
  if (taskMgr_ != nullptr) taskMgr_->AddRemovedTaskFlow(*this);
  if (extra_ != nullptr) extra_->Reserved56();
}

void CTask::AfterDeleteInEngine() {
  if (extra_ != nullptr) extra_->RebaseFlowStatistics();
}

void CTask::OnDownloadCompleted() {
  // Set before the status, so whoever reacts to TS_Succeeded already finds a completion time.
  SetCompletionTimeNow();
  TaskMainData& data = GetMainData();
  bool changed = AssignIfChanged(data.TotalReceiveValidSize, data.ResourceSize);
  // The assignment stands left of ||, so it runs even when the first one already reported a
  // change. The other way round, short-circuiting would skip it.
  changed = AssignIfChanged(data.TotalReceiveSize, data.ResourceSize) || changed;
  if (basic_ != nullptr) basic_->SetStatus(TS_Succeeded);
  if (!changed || taskMgr_ == nullptr || basic_ == nullptr || !IsPersistent()) return;
  PostTaskPropertyCommand(taskMgr_, [&](CTaskPropertyCommandMaker& maker,
                                        CTaskPropertyCommandMaker::CommandPtr& command) {
    return maker.MakeDataTransStatusCommand(basic_->GetTaskId(), data.TotalReceiveSize, data.TotalReceiveValidSize,
                                            data.TotalSendSize, TaskElapsedSeconds(*this), command);
  });
}

void CTask::StopInEngine() {
  // A group goes through its record's Stop instead of the engine call below.
  if (basic_ != nullptr && basic_->GetTypeField() == TT_Group) {
    basic_->Stop(nullptr, 0);
    return;
  }
  if (!HasEngineTask()) return;
  BeforeStopInEngine();
  AQDL_StopTask(EngineId(engineTaskId_));
  AfterStopInEngine();
}

HRESULT CTask::StartInEngine(int32_t& engineHandle) {
  // A forbidden task is stopped and removed from the engine instead of started. The stop reason
  // and error code are in place before TS_Failed is set, so a reader of that status finds them.
  if (basic_ != nullptr && extra_ != nullptr && extra_->IsForbiddenFlagSet()) {
    SetStopReason(TSR_Forbidden);
    StopInEngine();
    DeleteInEngine();
    extra_->SetFailureErrorCodeField(TFEC_Forbidden);
    basic_->SetStatus(TS_Failed);
    return E_FAIL;
  }
  tessary::CreateDirectoryRecursive(GetMainData().SavePath);
  if (taskMgr_ != nullptr) taskMgr_->GetTaskEventFirer().FirePreStarted(AsTaskInterface());
  HRESULT result = PrepareEngineTask(engineHandle);
  // Tests for the engine task, not the result, since PrepareEngineTask can return a failure code
  // together with a usable task.
  if (!HasEngineTask()) return result;
  AQDL_StartTask(EngineId(engineTaskId_));
  AfterStartInEngine();
  // Each start gives a task found not continuable another chance to be tested; other states are
  // kept.
  if (continuableState_ == kNotContinuable) continuableState_ = kContinuableUntested;
  progressTick_ = 0;
  return result;
}

void CTask::DeleteInEngine() {
  // Makes a repeated call harmless, so the references of the engine task are returned once.
  if (!HasEngineTask()) return;
  BeforeDeleteInEngine();
  AQDL_DeleteTask(EngineId(engineTaskId_));
  engineTaskId_ = kNoEngineTask;
  AfterDeleteInEngine();
  // Closes the open run, which adds its seconds to the stored downloading period.
  if (GetMainData().DownloadStartTick != 0) SetDownloadStartTick(0);
  if (extra_ != nullptr) {
    // The files go only after the engine has been told to delete the task.
    if (extra_->IsForbiddenFlagSet()) RemoveDownloadedFiles();
    extra_->Release();
  }
  Release();  // the engine task's reference; nothing may touch this object after it
}

void CTask::SetExtra(CTaskExtra* extra) {
  // The new record is referenced before the old one is released, so passing the record already in
  // place cannot destroy it.
  if (extra != nullptr) {
    extra->AddRef();
    extra->SetMain(this);
  }
  CTaskExtra* old = extra_;
  extra_ = extra;
  if (old != nullptr) {
    // When old and new are the same record, the back pointer set above has to stay.
    if (old != extra) old->SetMain(nullptr);
    old->Release();
  }
}

bool CTask::SetDescriptionField(const std::u16string& text) { return AssignIfChanged(GetMainData().Description, text); }

bool CTask::SetNameField(const std::u16string& text) { return AssignIfChanged(GetMainData().Name, text); }

bool CTask::SetSavePathField(const std::u16string& path) {
  return AssignIfChanged(GetMainData().SavePath, tessary::EnsureTrailingBackslash(path));
}

bool CTask::SetTotalReceiveValidSizeField(uint64_t value, BOOL force) {
  uint64_t& field = GetMainData().TotalReceiveValidSize;
  // Grows only, unless forced: with 100 stored, 80 is refused and 120 is taken. The three setters
  // below refuse just a zero, so they may also shrink.
  if (!force && value <= field) return false;
  return SetIfChanged64(field, value);
}

bool CTask::SetTotalReceiveSizeField(uint64_t value, BOOL force) {
  if (!force && value == 0) return false;
  return SetIfChanged64(GetMainData().TotalReceiveSize, value);
}

bool CTask::SetTotalSendSizeField(uint64_t value, BOOL force) {
  if (!force && value == 0) return false;
  return SetIfChanged64(GetMainData().TotalSendSize, value);
}

bool CTask::SetResourceSizeField(uint64_t value, BOOL force) {
  if (!force && value == 0) return false;
  return SetIfChanged64(GetMainData().ResourceSize, value);
}

bool CTask::SetDownloadingPeriodField(uint64_t seconds) {
  return SetIfChanged64(GetMainData().DownloadingPeriod, seconds);
}

bool CTask::SetCreationTimeValue(uint64_t stamp) { return SetIfChanged64(GetMainData().CreationTime, stamp); }

bool CTask::SetCompletionTimeField(uint64_t stamp) { return SetIfChanged64(GetMainData().CompletionTime, stamp); }

bool CTask::SetRemovingToRecycleTimeField(uint64_t stamp) {
  return SetIfChanged64(GetMainData().RemovingToRecycleTime, stamp);
}

// Zero closes the open run and any other tick opens one. False means nothing changed.
bool CTask::SetDownloadStartTick(uint32_t tick) {
  TaskMainData& data = GetMainData();
  if (tick == data.DownloadStartTick) return false;
  if (tick == 0) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFC18 to 500 gives
    // 1500 ms, which adds 1 second. The rest below a full second is dropped.
    uint32_t elapsedMs = ::GetTickCount() - data.DownloadStartTick;
    data.DownloadingPeriod += elapsedMs / 1000;
    data.DownloadStartTick = 0;
    return true;
  }
  if (data.DownloadStartTick != 0) return false;  // a run is open: the first tick stays
  data.DownloadStartTick = tick;
  return true;
}

// Adds the open run to the stored seconds without closing it: 120 stored and 4500 ms running give
// 124.
uint64_t TaskElapsedSeconds(CTask& task) {
  const TaskMainData& data = task.GetMainData();
  if (data.DownloadStartTick == 0) return data.DownloadingPeriod;
  uint32_t elapsedMs = ::GetTickCount() - data.DownloadStartTick;
  return data.DownloadingPeriod + elapsedMs / 1000;
}

}  // namespace QzTessary
