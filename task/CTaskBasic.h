#pragma once

// The always-resident record of one task: id, type, status byte (with the
// recycle-bin bit), flag word, tag value, owner and the counted link to the
// main object. The task manager keeps one for every task it created or
// loaded, for as long as the task exists; views, schedulers and lists read it
// without touching storage.
//
// Setters follow one order: compare with the held value, change it, announce
// it (event, category views), and post the set-task-property command when the
// task counts as stored (IsStored). A command that cannot be made is dropped;
// the change in memory stays.
//
// Reference counting is the plain single-thread count of the COM objects of
// the kernel (the record is made as a ComObject). The task cache holds one
// reference for as long as the task is mapped; the owner link holds none.
//
// Threads: owning thread only (debug builds check the entries that change
// state). Nothing is locked; storage work leaves the thread only as posted
// commands.

#include <cstdint>
#include <span>

#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"
#include "task/ITaskBasic.h"
#include "task/TaskStatus.h"
#include "taskmgr/CTaskCacheItem.h"

namespace QzGlobal {
class CTaskBasicEventFirer;
}

namespace QzTessary {

class CCategory;
class CTask;
class CTaskExtra;
class CTaskMgr;

class CTaskBasic : public tessary::platform::ObjectRoot,
                   public ITaskBasic,
                   public ITaskBasic2,
                   public CTaskCacheItem {
 public:
  static constexpr uint64_t kNoTaskId = ~uint64_t{0};

  // Flag word.
  static constexpr uint16_t kLoadingMainMark = 0x01;
  static constexpr uint16_t kLoadingFullMark = 0x02;
  // Set once a destroy has taken the task out of the task manager.
  static constexpr uint16_t kDestroyed = 0x04;
  static constexpr uint16_t kUserRead = 0x08;
  static constexpr uint16_t kBackground = 0x10;
  static constexpr uint16_t kPlayable = 0x20;
  // In memory only, never stored.
  static constexpr uint16_t kFreeFromSchedule = 0x80;

  // Change masks of the category manager's task-changed notice.
  static constexpr uint32_t kChangeStatus = 0x400;
  static constexpr uint32_t kChangeTagValue = 0x10000;
  static constexpr uint32_t kChangeRecycleState = 0x20000;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new record with one reference; E_FAIL when it cannot be made.
  static HRESULT Create(tessary::platform::ComPtr<CTaskBasic>& basic);

  // The one task manager of every record, set once by the task manager when
  // it is made (null again when it goes).
  static void SetTaskMgr(CTaskMgr* taskMgr);
  static CTaskMgr* GetTaskMgr();
  // Records alive in the process.
  static LONG GetLiveTaskBasicCount();

  // IUnknown, once for both interfaces (the ComObject wrapper implements it).
  HRESULT QueryInterface(REFIID iid, void** object) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

  // ITaskBasic.
  HRESULT GetTask(ITask** task) override;
  HRESULT GetId(ULONGLONG* id) override;
  HRESULT GetType(ULONG* type) override;
  HRESULT GetStatus(ULONG* status) override;
  HRESULT IsInRecycle() override;
  HRESULT GetCategory(ICategory** category) override;
  HRESULT GetGroupTask(ITaskBasic** group) override;
  HRESULT SetUserRead(BOOL read) override;
  HRESULT IsUserRead() override;
  HRESULT SetPlayable(BOOL playable) override;
  HRESULT IsPlayable() override;
  HRESULT SetBackground(BOOL background) override;
  HRESULT IsBackground() override;
  HRESULT Start(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie) override;
  HRESULT ReDownload(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie) override;
  HRESULT Reserved18(ULONG a, ULONG b, ULONG c, ULONG d, ULONG e, ULONG f) override;
  HRESULT Stop(ITaskBasicStopCallback* callback, ULONG cookie) override;
  HRESULT RemoveToRecycle() override;
  HRESULT RecoverFromRecycle() override;
  HRESULT Load(ULONG level, ITaskBasicLoadCallback* callback, ULONG cookie) override;
  HRESULT IsDestroyed() override;
  HRESULT AddDataFileReference() override;
  HRESULT ReleaseDataFile() override;
  HRESULT SetTagValue(ULONG bits, BOOL set) override;
  HRESULT GetTagValue(ULONG* value) override;

  // ITaskBasic2.
  HRESULT SetStopTaskReason(ULONG reason) override;
  HRESULT SetFreeFromSchedule(BOOL free) override;
  HRESULT IsFreeFromSchedule() override;

  // ---- Status.

  // The only status setter of a running kernel: stamps, stores (IsStored),
  // records the change in the full object, tells the category views and
  // fires OnStatusChanged. TS_Succeeded while the full object's
  // post-processing is pending becomes TS_Started, and the post-processing is
  // started unless it runs already. 1 when the status byte changed. Costs no
  // allocation when nothing changes.
  uint32_t SetStatus(uint32_t status);
  // Sends a running task (Started or Seeding) back to the waiting queue: the
  // stop reason to the main object, the engine task stopped (kept), then
  // TS_StartWaiting. Any other status is left alone. Returns 1.
  uint32_t Requeue(uint32_t stopReason);
  // The 7-bit status as stored (never TS_PreDownloading).
  uint32_t GetStatusValue() const { return status_ & kTaskStatusMask; }
  bool IsInRecycleBin() const { return (status_ & kTaskStatusInRecycle) != 0; }
  // The batch destroy's mark: status 11 written straight into the byte,
  // recycle bit kept; no stamp, command or event.
  void MarkUnderDestruction();
  // The destroy has let the task go: IsDestroyed answers S_OK from now on.
  void MarkDestroyed() { flags_ |= kDestroyed; }

  // The start dispatcher: runs the start command of the task's type. S_FALSE
  // when the start was decided at once (the callback hears the outcome, now
  // or from the posted wait), else the refusal. BitTorrent and group tasks
  // start their own way, which comes with those types: E_NOTIMPL until then.
  HRESULT StartTask(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie, int32_t engineTaskId);
  // After a re-initialise: TS_StandBy (recycle bit kept, no stamp, command
  // or status event: the row was already written), UserRead cleared and
  // announced, the main object reset, the views told. A task that became
  // active meanwhile (a start won the race) or is being destroyed is left
  // alone: false.
  bool ResetToStandBy();
  // From a re-initialise's attach to its delivery: a start meanwhile is
  // refused (KRN_E_TASK_PENDING), since the task's files are about to go.
  void SetReInitializing(bool on) { reInitializing_ = on; }
  bool IsReInitializing() const { return reInitializing_; }

  // ---- Status sets.

  bool IsActive() const { return IsActiveTaskStatus(GetStatusValue()); }
  bool IsIdle() const { return IsIdleTaskStatus(GetStatusValue()); }
  // TS_StartWaiting and the loaded main object still has an engine task.
  bool IsWaitingWithEngineTask() const;

  // ---- Load level and objects.

  // 0 basic only, 1 main object loaded, 2 main and full objects loaded.
  uint32_t GetLoadLevel() const;
  CTask* GetMain() const { return main_; }
  // The loaded full object, or null.
  CTaskExtra* GetExtra() const;
  // Holds one reference on `main` and links it back to this record; null
  // detaches (the main object's link is cleared first).
  void SetMain(CTask* main);
  // The full object is loaded and in pre-download mode.
  bool IsPreDownload() const;
  // The persistence rule: no main object, or no full object, or the full
  // object passes its stored-task test. A task known only at the basic level
  // was loaded from storage.
  bool IsStored() const;
  // The main object's restart after an engine crash, when one is loaded.
  void RestartAfterEngineCrash();

  // ---- Owner: a category or a group task, held without a reference. An
  // owner clears its tasks' links before it goes.

  // Stores the owner's identity; fires OnCategoryChanged when it changed.
  void SetOwner(IUnknown* owner);
  // The same without the event (a group adopting its sub-tasks).
  void SetOwnerSilently(IUnknown* owner);
  IUnknown* GetOwner() const { return owner_; }
  // The owner answers ITaskBasic: it is a group task.
  // The owning group task's record, or null.
  CTaskBasic* GetOwnerGroupTask() const;
  // The owning category (through the null interface id), or null for a
  // sub-task or a task without owner.
  CCategory* GetOwnerCategory() const override;
  // The owning group's task id; kNoTaskId without a group owner.
  uint64_t GetGroupTaskId() const;

  // ---- CTaskCacheItem. A loaded object counts as held until the main and
  // full objects can tell when they are releasable; so a task falls back to
  // the basic level only once those exist.

  ULONGLONG GetCacheId() const override { return taskId_; }
  IUnknown* GetCacheUnknown() override { return static_cast<ITaskBasic*>(this); }
  bool IsSubTask() const override;
  bool IsUserRead() const override { return (flags_ & kUserRead) != 0; }
  bool MayHoldRunningSlot() const override;
  CachedObjectState GetMainObjectState() const override;
  CachedObjectState GetFullObjectState() const override;
  void DropTopObject() override;

  // ---- Fields, and the loader setters: they neither fire nor post.

  uint64_t GetTaskId() const { return taskId_; }
  void SetTaskId(uint64_t id) { taskId_ = id; }
  uint32_t GetTypeField() const { return type_; }
  void SetTypeField(uint8_t type) { type_ = type; }
  uint16_t GetFlags() const { return flags_; }
  // The load machinery's marks (kLoadingMainMark, kLoadingFullMark).
  void SetLoadMark(uint16_t mark, bool on);
  uint32_t GetTagValueField() const { return tagValue_; }
  void SetTagValueField(uint32_t value) { tagValue_ = value; }
  // Each: 1 when the field changed, else 0.
  uint32_t SetPlayableFlag(BOOL on);
  uint32_t SetUserReadFlag(BOOL on);
  uint32_t SetBackgroundFlag(BOOL on);
  // The low 7 bits, recycle bit kept.
  uint32_t SetStatusField(uint32_t status);
  uint32_t SetInRecycleFlag(BOOL on);

 protected:
  CTaskBasic();
  ~CTaskBasic();

 private:
  bool SetFlag(uint16_t flag, bool on);
  // Every write of the status byte: the task cache follows the tasks that
  // may hold a running slot.
  void StoreStatusByte(uint8_t byte);
  // The UserRead event and the category manager's unread count.
  void AnnounceUserReadChanged();
  // Posts a set-task-property command made by `make`; the cause of a failure
  // goes to the diagnostic sink. S_OK, or the failure of the making.
  template <class Make>
  HRESULT PostPropertyCommand(Make make);
  // Tells the category manager, when it is initialised and this is no
  // sub-task, that the task changed.
  void NotifyCategoryChanged(uint32_t mask);
  // The task manager's firer, or null without a task manager.
  static QzGlobal::CTaskBasicEventFirer* EventFirer();
  // The RemovingToRecycleTime of the main object, when one is loaded.
  void SetMainRemovingToRecycleTime(uint64_t stamp);

  // Immutable after construction.
  const tessary::platform::OwningThreadChecker owningThread_;
  // Owning thread only.
  uint64_t taskId_ = kNoTaskId;
  IUnknown* owner_ = nullptr;  // not counted
  uint8_t type_ = 0;
  uint8_t status_ = 0;
  uint16_t flags_ = 0;
  bool reInitializing_ = false;
  uint32_t tagValue_ = 0;
  CTask* main_ = nullptr;  // counted
};

}  // namespace QzTessary
