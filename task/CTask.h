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
// Built so far: the reference count, the links, the set-if-changed field
// setters and the downloading-period clock. Still to come with the rest of the
// main object: ITask itself (CTaskT), the 1 <-> 2 count transitions that pin
// and unpin the task in the task cache, the module lock, the status detail,
// and the shared bodies of the virtual operations marked "shared". Until the
// shared bodies exist those operations are pure, so every type overrides
// them; they become plain virtual operations with their bodies, and a type
// that has nothing of its own to add then drops its override.
//
// Threads: owning thread only.

#include <cstdint>
#include <string>

#include "task/SetIfChanged.h"
#include "task/TaskMainData.h"
#include "task/TaskPinList.h"
#include "tessary/WinTypes.h"

struct ITask;

namespace QzTessary {

class CTaskBasic;
class CTaskExtra;
class CTaskMgr;

class CTask {
 public:
  static constexpr int32_t kNoEngineTask = -12;
  // The continuable state behind ITask::IsContinuable.
  static constexpr uint32_t kContinuableUntested = 0;
  static constexpr uint32_t kContinuable = 1;
  static constexpr uint32_t kNotContinuable = 2;

  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  // The count of references. The basic object's link holds one, an engine
  // task one, the full object's channel info one while it exists; the last
  // Release deletes the object.
  ULONG AddRef();
  ULONG Release();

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
  virtual HRESULT SetStopReason(uint32_t reason) = 0;
  // shared (P2sp extends it): the status detail's run receive size forced to 0.
  virtual void OnEngineTaskReady() = 0;
  // shared, empty (Group its own): after the engine start.
  virtual void OnStartedInEngine() {}
  // shared.
  virtual void RestartAfterEngineCrash() = 0;
  // shared, empty (P2sp its own): for a forbidden task whose engine task goes.
  virtual void RemoveDownloadedFiles() {}
  // shared (Bt, Group and Magnet extend it).
  virtual void ResetForReDownload() = 0;
  // shared (Bt its own, per file): the DCDN engine calls. E_FAIL without an
  // engine task, else queued and S_OK. The shared bodies pass -1 (the whole
  // task) as the engine's file index; texts are narrow and zero-terminated.
  virtual HRESULT EnableDCDN(int32_t filePosition, const char* text, uint32_t length) = 0;
  virtual HRESULT EnableDcdnWithToken(int32_t filePosition, const char* text, uint32_t length, const char* token,
                                      uint32_t tokenLength) = 0;
  virtual HRESULT EnableDcdnWithSession(int32_t filePosition, const char* first, uint32_t firstLength,
                                        const char* second, uint32_t secondLength, const char* third,
                                        uint32_t thirdLength) = 0;
  virtual HRESULT DisableDCDN(int32_t filePosition) = 0;
  virtual HRESULT EnableFreeDcdn(int32_t filePosition) = 0;
  virtual HRESULT DisableFreeDcdn(int32_t filePosition) = 0;
  virtual HRESULT QueryFreeDcdnAccelerate(int32_t filePosition) = 0;
  // shared.
  virtual HRESULT SetFreeDcdnDownloadSpeedLimit(uint32_t limit) = 0;
  // shared for Group and Magnet; the others extend it.
  virtual void UpdateStatusDetail() = 0;
  // type: the type's main record.
  virtual TaskMainData& GetMainData() = 0;
  // shared.
  virtual HRESULT PrepareEngineTask(int32_t& engineHandle) = 0;
  virtual void AfterStartInEngine() = 0;
  virtual void BeforeStopInEngine() = 0;
  virtual void AfterStopInEngine() = 0;
  virtual void BeforeDeleteInEngine() = 0;
  // shared (Bt its own).
  virtual void AfterDeleteInEngine() = 0;
  // shared.
  virtual void OnDownloadCompleted() = 0;
  // shared: a group stops its sub-tasks through its basic; other types with
  // an engine task run the before-stop hook, the engine stop and the
  // after-stop hook. The engine task stays.
  virtual void StopInEngine() = 0;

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
  void SetTaskMgr(CTaskMgr* taskMgr) { taskMgr_ = taskMgr; }
  TaskPinPosition GetCacheListPosition() const { return cachePosition_; }
  void SetCacheListPosition(TaskPinPosition position) { cachePosition_ = position; }

  int32_t GetEngineTaskId() const { return engineTaskId_; }
  bool HasEngineTask() const { return engineTaskId_ != kNoEngineTask; }
  bool IsCommitted() { return (GetMainData().Flags & TaskMainData::kCommitted) != 0; }
  // Column AdditionFlag.
  uint32_t GetAdditionFlags() const { return additionalFlags_; }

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
  CTask() = default;

  // Owning thread only.
  ULONG refCount_ = 0;
  TaskPinPosition cachePosition_{};
  int32_t engineTaskId_ = kNoEngineTask;
  // GetTickCount when the engine last reported a new TotalReceiveSize.
  uint32_t progressTick_ = 0;
  uint32_t forcedRefresh_ = 0;
  uint32_t lastEngineInfoTick_ = 0;
  uint32_t continuableState_ = kContinuableUntested;
  CTaskBasic* basic_ = nullptr;
  CTaskExtra* extra_ = nullptr;  // counted
  CTaskMgr* taskMgr_ = nullptr;
  // Column AdditionFlag: bits 0 and 1.
  uint32_t additionalFlags_ = 0;
};

// DownloadingPeriod plus the whole seconds of the open run. Views sort by it.
uint64_t TaskElapsedSeconds(CTask& task);

}  // namespace QzTessary
