#pragma once

// The main object of a task: the middle one of its three load levels (basic,
// main, full). It carries the properties every task type shares (the main
// record), the link to its engine task and to its full object, and drives the
// engine side of a task's life.
//
// Each task type derives its class (CP2spTask, CBtTask, CEmuleTask,
// CMagnetTask, CGroupTask) from the CTaskT instance over its type interface,
// which implements ITask over this class; the type's class embeds its own
// extension of TaskMainData and overrides the virtual operations below.
//
// Reference counting and the task cache: the task's record holds one
// reference, an engine task one, the full object's channel info one while it
// exists. The first outside reference (count 1 -> 2) registers the task again
// with the task manager, which pins the main object, and takes a reference on
// the record; the last one going (2 -> 1) unpins it and gives that reference
// back. At 0 the object shuts down and is deleted. Every live main object
// holds a module lock.
//
// Property setters persist (when the task is stored: no full object, or the
// full object's stored-task test holds), tell the category views (unless a
// sub-task) and fire their ITaskEvent, in that order; a command that cannot
// be made is that setter's failure, after the value in memory changed.
//
// Threads: owning thread only.

#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"
#include "task/SetIfChanged.h"
#include "task/TaskEngineFigures.h"
#include "task/detail/ITaskStatusDetail.h"
#include "task/TaskMainData.h"
#include "tessary/WinTypes.h"

struct ITask;
struct ITaskExtra;

namespace QzTessary {

class CTaskBasic;
class CTaskExtra;
class CTaskMgr;
class CTaskStatusDetail;

class CTask {
 public:
  static constexpr int32_t kNoEngineTask = -12;
  // The continuable state behind ITask::IsContinuable.
  static constexpr uint32_t kContinuableUntested = 0;
  static constexpr uint32_t kContinuable = 1;
  static constexpr uint32_t kNotContinuable = 2;

  // Main objects (and so main records, one each) alive in the process.
  static LONG GetLiveTaskMainDataCount();

  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  // The count of references, with the cache hooks of the 1 <-> 2
  // transitions; the last Release shuts the object down and deletes it.
  ULONG AddRef();
  ULONG Release();
  ULONG GetRefCount() const { return refCount_; }

  // The task's ITask with one reference added.
  virtual HRESULT GetTaskInterface(ITask** task) = 0;

  // ---- Virtual operations, in table order. "type": each type has its own
  // body; "shared": one body serves, a type may extend it.

  // type: the type's fields go, then ReleaseMembers.
  virtual ~CTask();
  // type: the engine poll; `force` asks for everything to be stored after the
  // answer. Without an engine task nothing happens.
  virtual void QueryEngineInfo(BOOL force) = 0;
  // type: adopts `engineHandle` unless it is kNoEngineTask (and sets it to
  // kNoEngineTask), else creates the type's engine task; creates the status
  // detail when missing; the engine task holds one reference on this object
  // and one on the full object until DeleteInEngine. KRN_E_TASK_EXTRA_NOT_LOADED
  // without a full object; KRN_E_TASK_DATA_DISCARDED when the engine dropped
  // the partial data.
  virtual HRESULT CreateEngineTask(int32_t& engineHandle) = 0;
  // type: posts the type's create command; TRUE when it was accepted.
  virtual BOOL CreateStorageRecord() = 0;
  // shared (Group its own): the full record's StopReason when the full object
  // is loaded; no command, no event.
  virtual HRESULT SetStopReason(uint32_t reason);
  // shared (P2sp extends it): the status detail (made when missing) has its
  // run receive size forced to 0.
  virtual void OnEngineTaskReady();
  // shared, empty (Group its own): after the engine start.
  virtual void OnStartedInEngine() {}
  // shared: StartPending passes to Started; Started to StartWaiting (a
  // background task to StopPending); StopPending to Stopped, each a status
  // change of its own. The engine task is deleted; a task that was starting
  // or running has its stop hooks run first.
  virtual void RestartAfterEngineCrash();
  // shared, empty (P2sp its own): for a forbidden task whose engine task goes.
  virtual void RemoveDownloadedFiles() {}
  // shared (Bt, Group and Magnet extend it): the transfer counters, the
  // FileCreated bit, CompletionTime and DownloadingPeriod go to 0 and the
  // full object's statistics are reset. Nothing is persisted.
  virtual void ResetForReDownload();
  // shared (Bt its own, per file): the DCDN engine calls. E_FAIL without an
  // engine task, else queued and S_OK. The shared bodies pass -1 (the whole
  // task) as the engine's file index; texts are narrow and zero-terminated.
  virtual HRESULT EnableDCDN(int32_t filePosition, const char* text, uint32_t length);
  virtual HRESULT EnableDcdnWithToken(int32_t filePosition, const char* text, uint32_t length, const char* token,
                                      uint32_t tokenLength);
  virtual HRESULT EnableDcdnWithSession(int32_t filePosition, const char* first, uint32_t firstLength,
                                        const char* second, uint32_t secondLength, const char* third,
                                        uint32_t thirdLength);
  virtual HRESULT DisableDCDN(int32_t filePosition);
  virtual HRESULT EnableFreeDcdn(int32_t filePosition);
  virtual HRESULT DisableFreeDcdn(int32_t filePosition);
  virtual HRESULT QueryFreeDcdnAccelerate(int32_t filePosition);
  // shared.
  virtual HRESULT SetFreeDcdnDownloadSpeedLimit(uint32_t limit);
  // shared for Group and Magnet; the others extend it: the status detail, when
  // there is one, takes the main record's sizes, file-created bit and
  // downloading period (with the open run), under the detail's own rules.
  virtual void UpdateStatusDetail();
  // type: the type's main record.
  virtual TaskMainData& GetMainData() = 0;
  // shared: clears the full object's pending bits, creates the engine task
  // when there is none (KRN_E_TASK_DATA_DISCARDED resets the counters first),
  // then readies it. The creation's result.
  virtual HRESULT PrepareEngineTask(int32_t& engineHandle);
  virtual void AfterStartInEngine();
  virtual void BeforeStopInEngine();
  virtual void AfterStopInEngine();
  virtual void BeforeDeleteInEngine();
  // shared (Bt its own).
  virtual void AfterDeleteInEngine();
  // shared: the completion time now, both received sizes become the
  // resource size (stored together when either changed), TS_Succeeded.
  virtual void OnDownloadCompleted();
  // type (Bt): the engine stops seeding the task; the stop command calls it
  // for a seeding task. E_FAIL for the types that never seed.
  virtual HRESULT StopUpload() { return E_FAIL; }
  // type (Group): the sub-tasks that hold a running slot reach the group's
  // DownloadingSubTaskCount, so a sub-task's ordinary start waits. The types
  // without sub-tasks answer false.
  virtual bool AreSubTaskSlotsTaken() const { return false; }
  // type (Group): the task stays in the task cache's main-pinned list, which
  // the task manager's tick polls, even with nothing but its task holding
  // this object. The other types answer false: an engine task holds its
  // object, and so keeps it pinned.
  virtual bool KeepsMainPin() const { return false; }
  // shared: a group stops its sub-tasks through its basic; other types with
  // an engine task run the before-stop hook, the engine stop and the
  // after-stop hook. The engine task stays.
  virtual void StopInEngine();

  // ---- The engine half of a start and of a destruction.

  // The forbidden test, the save folder, OnPreStarted, PrepareEngineTask,
  // then the engine start. A forbidden task ends TS_Failed and E_FAIL.
  HRESULT StartInEngine(int32_t& engineHandle);
  // Only with an engine task: the delete hooks around the engine delete, the
  // open run closed, and the references the engine task held released. The
  // object may be gone on return when nothing else held it.
  void DeleteInEngine();

  // ---- The engine poll's figures.

  // The type's poll updater calls this after it has updated the main record
  // and its status detail, with the status detail's figures in `figures`
  // (the record's fields are read here). The category views hear the masks
  // of what changed, so that a view sorted by speed or progress re-sorts.
  void ApplyEngineFigures(const TaskEngineFigures& figures);
  // The figures of the last poll answer; null before the first one.
  const TaskEngineFigures* GetEngineFigures() const { return hasEngineFigures_ ? &engineFigures_ : nullptr; }

  // ---- Setters with persistence.

  // S_FALSE when unchanged or without a task manager (the name then stays in
  // memory); the change mask adds 0x8000 when the extension changed.
  HRESULT SetName(const std::u16string& name);
  void SetCompletionTimeNow();
  // 1 when the change was posted, else 0 (also for a change in memory only).
  uint32_t SetResourceSize(uint64_t value, BOOL force);
  void SetFileCreated(BOOL on);
  // The bodies of the ITask and ITask3 setters (CTaskT forwards to them).
  HRESULT SetSavePathProperty(const WCHAR* path);
  HRESULT SetDescriptionProperty(const WCHAR* text);
  HRESULT SetAdditionalFlagProperty(ULONG index, BOOL on);
  HRESULT ChangeNameProperty(const WCHAR* name);
  // A name holding a separator, or "." or "..", is refused (E_INVALIDARG):
  // the file must stay in its folder.
  HRESULT RenameProperty(const WCHAR* name);
  // Commit's work: Committed set, the views told, and the rows created
  // unless the full object is temporary or pre-download. A failure to
  // create the rows clears Committed again and is returned.
  HRESULT CommitTask();
  // The task is stored: no full object, or its stored-task test holds.
  bool IsPersistent() const;
  // True when nothing but the task holds this object, it is committed, its
  // full object is absent or persistent, CacheLockLevel is 0 and it keeps no
  // pin of its own (KeepsMainPin).
  bool IsReleasable();

  // ---- The status detail.

  // Makes the detail when there is none (bound to this object and refreshed);
  // the creation's failure.
  HRESULT EnsureStatusDetail();
  // Borrowed, null until made.
  CTaskStatusDetail* GetStatusDetailData() const { return statusDetail_; }
  ITaskStatusDetail* GetStatusDetailObject() const { return statusDetailInterface_.Get(); }
  // ITask::GetStatusDetail: E_INVALIDARG for a null or filled out pointer;
  // the detail, made on first use, counted.
  HRESULT GetStatusDetailInterface(ITaskStatusDetail** detail);

  // ---- Links.

  // The task's record; the link holds no reference (the record owns this
  // object), and the record clears it before it goes.
  CTaskBasic* GetBasic() const { return basic_; }
  void SetBasic(CTaskBasic* basic) { basic_ = basic; }
  // The full object while loaded, else null.
  CTaskExtra* GetExtra() const { return extra_; }
  // Holds one reference on `extra` (null detaches), releasing the one before.
  void SetExtra(CTaskExtra* extra);
  CTaskMgr* GetTaskMgr() const { return taskMgr_; }
  // Also puts the cache position at the end of that manager's list.
  void SetTaskMgr(CTaskMgr* taskMgr);

  int32_t GetEngineTaskId() const { return engineTaskId_; }
  bool HasEngineTask() const { return engineTaskId_ != kNoEngineTask; }
  // The tick of the last change of the total received size; the start
  // scheduler stamps it too, so a kept stalled task waits a stall time again.
  uint32_t GetProgressTick() const { return progressTick_; }
  void SetProgressTick(uint32_t tick) { progressTick_ = tick; }
  bool IsCommitted() { return (GetMainData().Flags & TaskMainData::kCommitted) != 0; }
  uint32_t GetAdditionalFlags() const { return additionalFlags_; }
  void SetAdditionalFlagsField(uint32_t flags) { additionalFlags_ = flags & 3; }

  // ---- Set-if-changed setters of the main record: true when the field
  // changed. No event, no command: the caller decides.

  bool SetDescriptionField(const std::u16string& text);
  bool SetNameField(const std::u16string& text);
  // The path is compared ending in exactly one separator.
  bool SetSavePathField(const std::u16string& path);
  // Without `force` only a larger value is taken.
  bool SetTotalReceiveValidSizeField(uint64_t value, BOOL force);
  // Without `force` 0 is ignored.
  bool SetTotalReceiveSizeField(uint64_t value, BOOL force);
  bool SetTotalSendSizeField(uint64_t value, BOOL force);
  bool SetResourceSizeField(uint64_t value, BOOL force);
  bool SetDownloadingPeriodField(uint64_t seconds);
  bool SetCreationTimeValue(uint64_t stamp);
  bool SetCompletionTimeField(uint64_t stamp);
  bool SetCompletionTimeValue(uint64_t stamp) { return SetCompletionTimeField(stamp); }
  bool SetRemovingToRecycleTimeField(uint64_t stamp);

  // The downloading-period clock. A nonzero tick opens a run when none is
  // open; 0 closes the open run and adds its whole seconds (32-bit tick
  // arithmetic, so a wrap of the tick count between start and stop still
  // counts) to DownloadingPeriod. True on a change.
  bool SetDownloadStartTick(uint32_t tick);

 protected:
  CTask();

  // For the ITask bodies of CTaskT: the main object's ITask (no reference).
  virtual ITask* AsTaskInterface() = 0;
  // type: the loaded full object's ITaskExtra, counted.
  virtual HRESULT GetExtraInterface(ITaskExtra** extra) = 0;
  // The end of a type's CreateEngineTask once it has its engine task: the
  // status detail is made when missing, and the engine task holds one
  // reference on this object and one on the full object (given back by
  // DeleteInEngine).
  void HoldForEngineTask();
  // Persists, tells the views and fires as the class comment says; `fire`
  // and `post` may be empty.
  template <class Post, class Fire>
  HRESULT AnnounceChange(uint32_t changeMask, Post post, Fire fire);
  void NotifyCategoryChanged(uint32_t changeMask);
  // The closing half of destruction, before the type's fields go.
  void Shutdown();
  // type: a new status detail of the type, bound and refreshed by the
  // caller. The shared body (Group's) makes one that answers
  // ITaskStatusDetail only.
  virtual HRESULT CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail);

  // Owning thread only.
  ULONG refCount_ = 0;
  int32_t engineTaskId_ = kNoEngineTask;
  // GetTickCount when the engine last reported a new TotalReceiveSize.
  uint32_t progressTick_ = 0;
  uint32_t continuableState_ = kContinuableUntested;
  CTaskBasic* basic_ = nullptr;
  // The record this object took a reference on when an outside holder came
  // (1 -> 2), given back when the last one goes, even if the record has
  // detached it meanwhile.
  CTaskBasic* heldBasic_ = nullptr;
  CTaskExtra* extra_ = nullptr;  // counted
  // Counted through its interface; statusDetail_ is the same object.
  tessary::platform::ComPtr<ITaskStatusDetail> statusDetailInterface_;
  CTaskStatusDetail* statusDetail_ = nullptr;
  CTaskMgr* taskMgr_ = nullptr;
  // Column AdditionFlag: bits 0 and 1.
  uint32_t additionalFlags_ = 0;
  // What the views last heard of the engine poll.
  TaskEngineFigures engineFigures_;
  bool hasEngineFigures_ = false;
  // Shutdown has begun: references taken and given back meanwhile never
  // reach the 1 <-> 2 hooks or 0 again.
  bool destroying_ = false;
};

// DownloadingPeriod plus the whole seconds of the open run. Views sort by it.
uint64_t TaskElapsedSeconds(CTask& task);

}  // namespace QzTessary
