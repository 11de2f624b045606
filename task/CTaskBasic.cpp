/*
 * Answers a task's COM queries from memory and turns state changes into events, category notices
 * and posted storage commands. Public setters go through SetFlag or the status byte first, and an
 * unchanged value ends the call before anything is announced. Loader setters change the same
 * fields silently. The full object is reached only through the main object, and whether it is
 * loaded decides the load level and, with its own persistence test, whether commands are posted.
 * All records share one task manager pointer, which supplies time stamps, the event firer and the
 * category manager. SetTaskMgr therefore has to run before changes can be stamped or announced.
 */
#include "task/CTaskBasic.h"

#include <memory>

#include "category/CCategoryMgr.h"
#include "category/ICategory.h"
#include "foundation/command/Command.h"
#include "foundation/command/CommandMgr.h"
#include "foundation/event/TaskEventFirers.h"
#include "platform/com/ComObject.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskExtra.h"
#include "task/CTaskPropertyCommandMaker.h"
#include "task/PostTaskPropertyCommand.h"
#include "task/reinit/CTaskBasicReInitializeCommand.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskTypeStarter.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

using tessary::platform::ComObject;
using tessary::platform::ComPtr;
using CommandPtr = CTaskPropertyCommandMaker::CommandPtr;

// Owning thread only.
CTaskMgr* g_taskMgr = nullptr;
// Raised in the constructor and lowered in the destructor with plain increments, so records must
// be made and destroyed on the one thread.
LONG g_liveCount = 0;

// S_FALSE is also a success code, so SUCCEEDED() is true for both answers. Callers must compare
// with S_OK.
HRESULT IsResult(bool value) { return value ? S_OK : S_FALSE; }

// The identity (IUnknown) of `object`, uncounted; null for null.
IUnknown* IdentityOf(IUnknown* object) {
  if (object == nullptr) return nullptr;
  ComPtr<IUnknown> identity;
  if (FAILED(object->QueryInterface(IID_IUnknown, identity.OutVoid()))) return nullptr;
  // The counted reference ends with this return. The raw pointer stays valid only while someone
  // else keeps the object alive.
  return identity.Get();
}

// The implementation object behind an interface, through the null id.
template <class T>
T* ImplementationOf(IUnknown* object) {
  // The null id carries no type information, so the cast below is unchecked. The caller must
  // already know that the object is a T.
  void* implementation = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(IID_NULL, &implementation))) return nullptr;
  return static_cast<T*>(implementation);
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CTaskBasic::InterfaceMap() {
  // Static storage keeps the entries valid after the return, since the span only points at them.
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CTaskBasic, ITaskBasic>(),
      tessary::platform::InterfaceEntryFor<CTaskBasic, ITaskBasic2>(),
      tessary::platform::ImplementationEntry<CTaskBasic>(),
  };
  return kMap;
}

HRESULT CTaskBasic::Create(ComPtr<CTaskBasic>& basic) {
  ComPtr<ComObject<CTaskBasic>> object;
  // Every failure is reported as E_FAIL, whatever the cause, and `basic` is left untouched.
  if (FAILED(ComObject<CTaskBasic>::Create(object)) || !object) {
    tessary::platform::LogCause("a task record could not be made");
    return E_FAIL;
  }
  basic = object.Get();
  return S_OK;
}

// The pointer is borrowed. Code here tests it for null before using it, or hands it on to
// PostTaskPropertyCommand, so a record can still be changed when there is no manager.
void CTaskBasic::SetTaskMgr(CTaskMgr* taskMgr) { g_taskMgr = taskMgr; }

CTaskMgr* CTaskBasic::GetTaskMgr() { return g_taskMgr; }

LONG CTaskBasic::GetLiveTaskBasicCount() { return g_liveCount; }

CTaskBasic::CTaskBasic() { ++g_liveCount; }

CTaskBasic::~CTaskBasic() {
  // Detaching clears the main object's back link before the reference is released. A main object
  // that others still hold is then not left pointing at a dead record.
  SetMain(nullptr);
  --g_liveCount;
}

QzGlobal::CTaskBasicEventFirer* CTaskBasic::EventFirer() {
  return g_taskMgr != nullptr ? &g_taskMgr->GetTaskBasicEventFirer() : nullptr;
}

template <class Make>
HRESULT CTaskBasic::PostPropertyCommand(Make make) {
  // The makers passed in capture the caller's locals by reference, so `make` has to run before
  // this call returns and must not be kept for later.
  return PostTaskPropertyCommand(g_taskMgr, make);
}

void CTaskBasic::NotifyCategoryChanged(uint32_t mask) {
  if (g_taskMgr != nullptr) g_taskMgr->NotifyTaskChanged(this, mask);
}

// Without a loaded main object the value is simply not kept in memory; the callers' posted command
// carries it to storage on its own.
void CTaskBasic::SetMainRemovingToRecycleTime(uint64_t stamp) {
  if (main_ != nullptr) main_->SetRemovingToRecycleTimeField(stamp);
}

// The result tells whether the word changed, and callers use it to suppress repeated events and
// commands. With flags_ at 0x28, clearing kUserRead (0x08) gives 0x20 and true; clearing it again
// gives false.
bool CTaskBasic::SetFlag(uint16_t flag, bool on) {
  uint16_t value = on ? static_cast<uint16_t>(flags_ | flag) : static_cast<uint16_t>(flags_ & ~flag);
  if (value == flags_) return false;
  flags_ = value;
  return true;
}

// ---- ITaskBasic.

HRESULT CTaskBasic::GetTask(ITask** task) {
  owningThread_.DCheckCalledOnOwningThread();
  // The caller's pointer must be null on entry, because overwriting a held interface pointer would
  // lose its reference. GetCategory and GetGroupTask apply the same rule.
  if (task == nullptr || *task != nullptr) return E_INVALIDARG;
  // Nothing is loaded on demand here; the main object has to be loaded beforehand.
  if (main_ == nullptr) return KRN_E_TASK_NOT_LOADED;
  return main_->GetTaskInterface(task);
}

HRESULT CTaskBasic::GetId(ULONGLONG* id) {
  if (id == nullptr) return E_INVALIDARG;
  *id = taskId_;
  return S_OK;
}

HRESULT CTaskBasic::GetType(ULONG* type) {
  if (type == nullptr) return E_INVALIDARG;
  *type = type_;
  return S_OK;
}

HRESULT CTaskBasic::GetStatus(ULONG* status) {
  if (status == nullptr) return E_INVALIDARG;
  // Pre-downloading is worked out on each read and never stored. The byte stays TS_Started, so
  // code that compares states uses GetStatusValue instead.
  uint32_t value = GetStatusValue();
  *status = value == TS_Started && IsPreDownload() ? TS_PreDownloading : value;
  return S_OK;
}

HRESULT CTaskBasic::IsInRecycle() {
  // A sub-task answers with its group's recycle bit, and its own bit is ignored.
  const CTaskBasic* group = GetOwnerGroupTask();
  return IsResult((group != nullptr ? group : this)->IsInRecycleBin());
}

HRESULT CTaskBasic::GetCategory(ICategory** category) {
  if (category == nullptr || *category != nullptr) return E_INVALIDARG;
  // The owner may be a group rather than a category, so a sub-task fails here just like a task
  // without an owner.
  if (owner_ == nullptr || IsSubTask()) return E_FAIL;
  return owner_->QueryInterface(IID_ICategory, reinterpret_cast<void**>(category));
}

HRESULT CTaskBasic::GetGroupTask(ITaskBasic** group) {
  if (group == nullptr || *group != nullptr) return E_INVALIDARG;
  CTaskBasic* owner = GetOwnerGroupTask();
  if (owner == nullptr) return E_FAIL;
  *group = owner;
  // The owner link is uncounted, so the reference handed to the caller has to be added here.
  owner->AddRef();
  return S_OK;
}

void CTaskBasic::AnnounceUserReadChanged() {
  if (auto* firer = EventFirer()) firer->FireUserReadChanged(this);
  if (CCategoryMgr* categoryMgr = g_taskMgr != nullptr ? g_taskMgr->GetCategoryMgr() : nullptr) {
    categoryMgr->OnTaskUserReadChanged(this);
  }
}

bool CTaskBasic::ResetToStandBy() {
  owningThread_.DCheckCalledOnOwningThread();
  // The state is tested again at delivery because a start or a destroy may have come in since the
  // re-initialise was requested.
  if (IsActive() || GetStatusValue() == kTaskStatusUnderDestruction) {
    tessary::platform::LogCause("a re-initialised task became active or is going: its state is kept");
    return false;
  }
  // The status is set before the announcements below, so listeners that read the record already
  // see TS_StandBy.
  SetStatusField(TS_StandBy);
  if (SetFlag(kUserRead, false)) AnnounceUserReadChanged();
  if (main_ != nullptr) main_->ResetForReDownload();
  NotifyCategoryChanged(kChangeStatus);
  return true;
}

HRESULT CTaskBasic::SetUserRead(BOOL read) {
  owningThread_.DCheckCalledOnOwningThread();
  // A repeated value stops here, which keeps the unread count from being told twice about one
  // change.
  if (!SetFlag(kUserRead, read != FALSE)) return S_OK;
  AnnounceUserReadChanged();
  if (IsStored()) {
    // The result is ignored: the flag has changed and been announced, so the caller gets S_OK even
    // when no command could be made.
    PostPropertyCommand([&](CTaskPropertyCommandMaker& maker, CommandPtr& command) {
      return maker.MakeUserReadCommand(taskId_, read != FALSE, command);
    });
  }
  return S_OK;
}

HRESULT CTaskBasic::IsUserRead() { return IsResult((flags_ & kUserRead) != 0); }

HRESULT CTaskBasic::SetPlayable(BOOL playable) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!SetFlag(kPlayable, playable != FALSE)) return S_OK;
  if (auto* firer = EventFirer()) firer->FirePlayableChanged(this);
  if (IsStored()) {
    PostPropertyCommand([&](CTaskPropertyCommandMaker& maker, CommandPtr& command) {
      return maker.MakePlayableCommand(taskId_, playable != FALSE, command);
    });
  }
  return S_OK;
}

HRESULT CTaskBasic::IsPlayable() { return IsResult((flags_ & kPlayable) != 0); }

HRESULT CTaskBasic::SetBackground(BOOL background) {
  owningThread_.DCheckCalledOnOwningThread();
  bool on = background != FALSE;
  // An unchanged flag answers S_FALSE here, while SetUserRead and SetPlayable answer S_OK.
  if (!SetFlag(kBackground, on)) return S_FALSE;
  // The background state is stored through the RemovingToRecycleTime property: kMockValue stands
  // for on and 0 for off. It shares that property with the recycle bin methods below.
  uint64_t recycleTime = on ? TaskMainData::kMockValue : 0;
  SetMainRemovingToRecycleTime(recycleTime);
  // While the main object is uncommitted, the change stays in the flag and the main object's
  // field, with no notice, command or event.
  if (main_ != nullptr && !main_->IsCommitted()) return S_OK;
  NotifyCategoryChanged(kChangeStatus);
  uint64_t stamp = g_taskMgr != nullptr ? g_taskMgr->NewTimeStamp() : 0;
  HRESULT result = PostPropertyCommand([&](CTaskPropertyCommandMaker& maker, CommandPtr& command) {
    return maker.MakeRemovingToRecycleTimeCommand(taskId_, recycleTime, stamp, command);
  });
  if (FAILED(result)) return result;
  if (auto* firer = EventFirer()) firer->FireBackgroundChanged(this);
  return S_OK;
}

HRESULT CTaskBasic::IsBackground() { return IsResult((flags_ & kBackground) != 0); }

// Load is with the level load (CTaskBasicLoad.cpp); Start and Stop are with
// their commands.

// An active task is refused: the caller stops it first, so that a click on
// "download again" never throws away a transfer under way. A task being
// re-initialised or destroyed is refused too. A group re-initialises
// through its sub-tasks, as its type's starter does.
HRESULT CTaskBasic::ReDownload(BOOL, ITaskBasicStartCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  // Tested before the status, so a second request during a re-initialise gets the pending code
  // whatever the status byte says.
  if (reInitializing_) return KRN_E_TASK_PENDING;
  if (IsActive() || GetStatusValue() == kTaskStatusUnderDestruction) return KRN_E_TASK_ACTIVE;
  if (type_ == TT_Group) {
    // A group without a task manager or a registered starter ends in E_NOTIMPL.
    CTaskTypeStarter* starter = g_taskMgr != nullptr ? g_taskMgr->GetTypeStarter(type_) : nullptr;
    return starter != nullptr ? starter->ReDownloadTask(this, callback, cookie) : E_NOTIMPL;
  }
  return CTaskBasicReInitializeCommand::Post(this, callback, cookie);
}

HRESULT CTaskBasic::Reserved18(ULONG, ULONG, ULONG, ULONG, ULONG, ULONG) { return E_NOTIMPL; }

HRESULT CTaskBasic::RemoveToRecycle() {
  owningThread_.DCheckCalledOnOwningThread();
  // The order of the tests decides the answer: a status that bars the bin is refused first, even
  // for a sub-task or a task already in the bin.
  if (!MayEnterRecycleBin(GetStatusValue())) return KRN_E_TASK_ACTIVE;
  if (IsSubTask()) return E_NOTIMPL;
  if (IsInRecycleBin()) return S_OK;
  // Only the recycle bit is added. The 7-bit status beneath it survives, so recovery can bring it
  // back by masking.
  status_ |= kTaskStatusInRecycle;
  // Two separate stamps are drawn, one for the move into the bin and one for the status change.
  // They need not be equal.
  uint64_t recycleTime = g_taskMgr != nullptr ? g_taskMgr->NewTimeStamp() : 0;
  uint64_t statusChangeTime = g_taskMgr != nullptr ? g_taskMgr->NewTimeStamp() : 0;
  SetMainRemovingToRecycleTime(recycleTime);
  if (auto* firer = EventFirer()) firer->FireInRecycleStateChanged(this);
  NotifyCategoryChanged(kChangeRecycleState);
  if (IsStored()) {
    HRESULT result = PostPropertyCommand([&](CTaskPropertyCommandMaker& maker, CommandPtr& command) {
      return maker.MakeRemovingToRecycleTimeCommand(taskId_, recycleTime, statusChangeTime, command);
    });
    if (FAILED(result)) return result;
  }
  // Reached only when the command was made or none was needed. A failed command returns above and
  // leaves the full object's old stamp.
  if (CTaskExtra* extra = GetExtra()) extra->SetStatusChangeTimeField(statusChangeTime);
  return S_OK;
}

HRESULT CTaskBasic::RecoverFromRecycle() {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsInRecycleBin()) return S_OK;
  // Masking drops the recycle bit and leaves the status the task had in the bin.
  status_ &= kTaskStatusMask;
  SetMainRemovingToRecycleTime(0);
  if (auto* firer = EventFirer()) firer->FireInRecycleStateChanged(this);
  NotifyCategoryChanged(kChangeRecycleState);
  // The bit, the main object's time and the announcements are already done; a task that is not
  // stored only skips the command.
  if (!IsStored()) return S_OK;
  uint64_t statusChangeTime = g_taskMgr != nullptr ? g_taskMgr->NewTimeStamp() : 0;
  return PostPropertyCommand([&](CTaskPropertyCommandMaker& maker, CommandPtr& command) {
    return maker.MakeRemovingToRecycleTimeCommand(taskId_, 0, statusChangeTime, command);
  });
}

HRESULT CTaskBasic::IsDestroyed() { return IsResult((flags_ & kDestroyed) != 0); }

HRESULT CTaskBasic::AddDataFileReference() { return S_FALSE; }

HRESULT CTaskBasic::ReleaseDataFile() { return S_FALSE; }

HRESULT CTaskBasic::SetTagValue(ULONG bits, BOOL set) {
  owningThread_.DCheckCalledOnOwningThread();
  // Only the given bits are affected. With tagValue_ at 5, setting bits 3 gives 7, while clearing
  // bits 3 gives 4. The command carries the whole resulting value, not the bits.
  uint32_t value = set ? (tagValue_ | bits) : (tagValue_ & ~bits);
  if (value == tagValue_) return S_OK;
  tagValue_ = value;
  NotifyCategoryChanged(kChangeTagValue);
  if (!IsStored()) return S_OK;
  return PostPropertyCommand([&](CTaskPropertyCommandMaker& maker, CommandPtr& command) {
    return maker.MakeTagValueCommand(taskId_, value, command);
  });
}

HRESULT CTaskBasic::GetTagValue(ULONG* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = tagValue_;
  return S_OK;
}

// ---- ITaskBasic2.

HRESULT CTaskBasic::SetStopTaskReason(ULONG reason) {
  owningThread_.DCheckCalledOnOwningThread();
  return main_ != nullptr ? main_->SetStopReason(reason) : E_FAIL;
}

HRESULT CTaskBasic::SetFreeFromSchedule(BOOL free) {
  owningThread_.DCheckCalledOnOwningThread();
  return SetFlag(kFreeFromSchedule, free != FALSE) ? S_OK : S_FALSE;
}

HRESULT CTaskBasic::IsFreeFromSchedule() { return IsResult((flags_ & kFreeFromSchedule) != 0); }

// ---- Status.

uint32_t CTaskBasic::SetStatus(uint32_t status) {
  owningThread_.DCheckCalledOnOwningThread();
  uint32_t old = GetStatusValue();
  ComPtr<CTaskExtra> extra(GetExtra());  // kept alive while sinks run
  bool startPostProcessing = false;
  // Success is held back while post-processing is pending. If the task is already TS_Started, the
  // byte does not change: nothing is stamped or fired and the result is 0, yet post-processing is
  // still started at the end.
  if (status == TS_Succeeded && extra && extra->IsPostProcessingPending()) {
    status = TS_Started;
    startPostProcessing = !extra->IsPostProcessingRunning();
  }
  // The recycle bit comes from the current byte and the status from the argument, so a status
  // change can never move a task into or out of the bin.
  uint8_t byte = static_cast<uint8_t>((status_ & kTaskStatusInRecycle) | (status & kTaskStatusMask));
  uint32_t changed = 0;
  if (byte != status_) {
    StoreStatusByte(byte);
    // One stamp serves both the command and the full object, so storage and memory agree on the
    // time of the change.
    uint64_t stamp = g_taskMgr != nullptr ? g_taskMgr->NewTimeStamp() : 0;
    if (IsStored()) {
      PostPropertyCommand([&](CTaskPropertyCommandMaker& maker, CommandPtr& command) {
        return maker.MakeStatusCommand(taskId_, status, stamp, command);
      });
    }
    if (extra) {
      // The full object is updated before the notices below, so sinks that read it find the new
      // stamp and the previous status.
      extra->SetStatusChangeTimeField(stamp);
      if (status != TS_Failed) extra->SetFailureErrorCodeField(0);  // in memory only
      extra->SetPreviousStatus(old);
    }
    NotifyCategoryChanged(kChangeStatus);
    if (auto* firer = EventFirer()) firer->FireStatusChanged(this, static_cast<LONG>(old));
    changed = 1;
  }
  // Runs last, after the change to TS_Started has been announced. The flag is set only when
  // `extra` is not null, so no further test is needed.
  if (startPostProcessing) extra->StartPostProcessing();
  return changed;
}

uint32_t CTaskBasic::Requeue(uint32_t stopReason) {
  owningThread_.DCheckCalledOnOwningThread();
  uint32_t status = GetStatusValue();
  // Only a running task has a slot to give back; a finished, stopped or
  // dying task stays out of the queue.
  if (status != TS_Started && status != TS_Seeding) return 1;
  if (main_ != nullptr) {
    // The extra reference keeps the main object alive through both calls, even if the record's own
    // link is dropped meanwhile.
    ComPtr<CTask> main(main_);
    main->SetStopReason(stopReason);
    main->StopInEngine();
  }
  // Going through SetStatus stamps, stores and announces the move like any other status change.
  SetStatus(TS_StartWaiting);
  return 1;
}

void CTaskBasic::MarkUnderDestruction() {
  // This skips SetStatus but still goes through StoreStatusByte, so the task cache learns that the
  // status has changed.
  StoreStatusByte(static_cast<uint8_t>((status_ & kTaskStatusInRecycle) | kTaskStatusUnderDestruction));
}

// ---- Load level and objects.

bool CTaskBasic::MayHoldRunningSlot() const { return MayHoldRunningSlotStatus(GetStatusValue()); }

void CTaskBasic::StoreStatusByte(uint8_t byte) {
  // The byte is written before the cache is told, because the cache is handed the record and can
  // only read the new status from it.
  status_ = byte;
  if (g_taskMgr != nullptr) g_taskMgr->GetTaskCache().NoteStatusChanged(this);
}

bool CTaskBasic::IsWaitingWithEngineTask() const {
  return GetStatusValue() == TS_StartWaiting && main_ != nullptr && main_->HasEngineTask();
}

uint32_t CTaskBasic::GetLoadLevel() const {
  // The full object hangs off the main object, so level 2 cannot occur without a main object.
  if (main_ == nullptr) return 0;
  return main_->GetExtra() != nullptr ? 2 : 1;
}

CTaskExtra* CTaskBasic::GetExtra() const { return main_ != nullptr ? main_->GetExtra() : nullptr; }

// The new object is counted before the old one is released, so passing the object already held is
// harmless: its count goes up by one and down by one, and its back link stays. main_ is switched
// before the release, so code run by that release sees the new link.
void CTaskBasic::SetMain(CTask* main) {
  if (main != nullptr) {
    main->AddRef();
    main->SetBasic(this);
  }
  CTask* old = main_;
  main_ = main;
  if (old != nullptr) {
    if (old != main) old->SetBasic(nullptr);
    old->Release();
  }
}

bool CTaskBasic::IsPreDownload() const {
  CTaskExtra* extra = GetExtra();
  return extra != nullptr && extra->IsPreDownload();
}

bool CTaskBasic::IsStored() const {
  CTaskExtra* extra = GetExtra();
  return extra == nullptr || extra->IsPersistent();
}

void CTaskBasic::RestartAfterEngineCrash() {
  owningThread_.DCheckCalledOnOwningThread();
  if (main_ != nullptr) main_->RestartAfterEngineCrash();
}

// ---- Owner.

void CTaskBasic::SetOwner(IUnknown* owner) {
  owningThread_.DCheckCalledOnOwningThread();
  // One COM object can have several interface pointers. Comparing identities keeps the same owner,
  // passed through another interface, from firing a category change.
  IUnknown* identity = IdentityOf(owner);
  if (identity == owner_) return;
  owner_ = identity;
  if (auto* firer = EventFirer()) firer->FireCategoryChanged(this);
}

void CTaskBasic::SetOwnerSilently(IUnknown* owner) { owner_ = IdentityOf(owner); }

// Asks the owner for ITaskBasic to tell a group from a category. The result is uncounted, because
// `group` releases its reference on return; it is good only while the owner lives.
CTaskBasic* CTaskBasic::GetOwnerGroupTask() const {
  if (owner_ == nullptr) return nullptr;
  ComPtr<ITaskBasic> group;
  if (FAILED(owner_->QueryInterface(IID_ITaskBasic, group.OutVoid()))) return nullptr;
  return ImplementationOf<CTaskBasic>(group.Get());
}

bool CTaskBasic::IsSubTask() const { return GetOwnerGroupTask() != nullptr; }

CCategory* CTaskBasic::GetOwnerCategory() const {
  // A group has to be ruled out first. CTaskBasic answers the null id too, so without this test a
  // group's pointer would be cast to CCategory.
  if (owner_ == nullptr || IsSubTask()) return nullptr;
  return ImplementationOf<CCategory>(owner_);
}

uint64_t CTaskBasic::GetGroupTaskId() const {
  CTaskBasic* group = GetOwnerGroupTask();
  return group != nullptr ? group->GetTaskId() : kNoTaskId;
}

// ---- Loader setters.

void CTaskBasic::SetLoadMark(uint16_t mark, bool on) {
  // The mask confines callers to the two load marks. A mark of 0x0B, for example, is cut to 0x03
  // and leaves kUserRead alone.
  SetFlag(static_cast<uint16_t>(mark & (kLoadingMainMark | kLoadingFullMark)), on);
}

uint32_t CTaskBasic::SetPlayableFlag(BOOL on) { return SetFlag(kPlayable, on != FALSE) ? 1 : 0; }

uint32_t CTaskBasic::SetUserReadFlag(BOOL on) { return SetFlag(kUserRead, on != FALSE) ? 1 : 0; }

uint32_t CTaskBasic::SetBackgroundFlag(BOOL on) { return SetFlag(kBackground, on != FALSE) ? 1 : 0; }

uint32_t CTaskBasic::SetStatusField(uint32_t status) {
  // Builds the byte as SetStatus does, but without redirecting TS_Succeeded to post-processing and
  // without a stamp, command or event.
  uint8_t byte = static_cast<uint8_t>((status_ & kTaskStatusInRecycle) | (status & kTaskStatusMask));
  if (byte == status_) return 0;
  StoreStatusByte(byte);
  return 1;
}

uint32_t CTaskBasic::SetInRecycleFlag(BOOL on) {
  // Turning the bit on keeps the status bits, and turning it off masks down to them, so the status
  // is the same either way.
  uint8_t byte = on ? static_cast<uint8_t>(status_ | kTaskStatusInRecycle)
                    : static_cast<uint8_t>(status_ & kTaskStatusMask);
  if (byte == status_) return 0;
  StoreStatusByte(byte);
  return 1;
}

CachedObjectState CTaskBasic::GetMainObjectState() const {
  if (main_ == nullptr) return CachedObjectState::kAbsent;
  return main_->IsReleasable() ? CachedObjectState::kReleasable : CachedObjectState::kHeld;
}

// The full object cannot say yet when it may go, so a loaded one counts as
// held and keeps the main object under it too.
CachedObjectState CTaskBasic::GetFullObjectState() const {
  return GetExtra() != nullptr ? CachedObjectState::kHeld : CachedObjectState::kAbsent;
}

void CTaskBasic::DropTopObject() {
  // Objects go from the top down: a loaded full object blocks the release of the main object under
  // it. An active task keeps everything it has loaded.
  if (IsActive() || GetFullObjectState() != CachedObjectState::kAbsent) return;
  // SetMain also clears the back link, after which the load level is 0 and IsStored answers true.
  if (GetMainObjectState() == CachedObjectState::kReleasable) SetMain(nullptr);
}

}  // namespace QzTessary
