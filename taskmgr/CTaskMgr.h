#pragma once

// The kernel's task manager. The kernel embeds it and calls its tick, its
// engine-restart step and the id counter. It holds the sixteen firers of the
// task world and creates tasks through the creator each task type registers.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"
#include "task/SequencedTime.h"
#include "task/TaskStatus.h"
#include "task/commands/CStoredTaskPropertyCommandMaker.h"
#include "taskmgr/CSlicedWorkRunner.h"
#include "taskmgr/CTaskCache.h"
#include "taskmgr/CTaskIdAllocator.h"
#include "taskmgr/CTaskWorldFirers.h"
#include "taskmgr/ITaskMgr.h"
#include "taskmgr/TaskCreateRequest.h"
#include "taskmgr/TaskFlowSample.h"

namespace QzGlobal {
class CCommandMgr;
}

namespace QzTessary {

class CTaskMgrDriver;
class CCategoryMgr;
class CTask;
class CTaskBasic;
class CTaskPropertyCommandMaker;
class CTaskTypeCreator;
class CTaskTypeStarter;
class CTaskRowReader;

class CTaskMgr : public tessary::platform::ObjectRoot,
                 public ITaskMgr,
                 public ITaskMgr2,
                 public ITaskMgr3,
                 public ITaskMgr4 {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // The newest manager is the one every task record reaches (the
  // process-wide pointer of CTaskBasic), until it is destroyed.
  CTaskMgr();
  ~CTaskMgr();

  void SetDriver(CTaskMgrDriver* driver) { driver_ = driver; }
  CTaskMgrDriver* GetDriver() const { return driver_; }
  // The driver's; null without a driver.
  QzGlobal::CCommandMgr* GetCommandMgr() const;
  CCategoryMgr* GetCategoryMgr() const;

  // Makes the set-task-property commands that tasks post: the stored
  // properties' own commands unless a test sets another; null: none can be
  // made, and changes stay in memory.
  void SetPropertyCommandMaker(CTaskPropertyCommandMaker* maker) { propertyCommandMaker_ = maker; }
  CTaskPropertyCommandMaker* GetPropertyCommandMaker() const { return propertyCommandMaker_; }

  // The one stamp source of every task: the next stamp now, or at `seconds`.
  uint64_t NewTimeStamp();
  uint64_t TimeStampFromTime(uint64_t seconds);

  // Whether the current user may open `task` (CCategoryMgr::CanOpenTask);
  // every task while there is no category manager. The entries that hand
  // tasks to a host leave the others out (EnumTask, the start-up load, the
  // finds) or answer E_ACCESSDENIED for them (GetTaskFromId, LoadTaskAsync,
  // DestroyTaskAsync).
  bool CanOpenTask(const CTaskCacheItem& task) const;

  // A task changed in the ways `mask` names: the category views of a
  // top-level task hear it, once the category manager is up.
  void NotifyTaskChanged(CTaskBasic* task, uint32_t mask);
  QzGlobal::CTaskBasicEventFirer& GetTaskBasicEventFirer() { return firers_.taskBasic; }
  QzGlobal::CTaskEventFirer& GetTaskEventFirer() { return firers_.task; }
  CTaskWorldFirers& GetFirers() { return firers_; }

  // The creator of the tasks of `type` (ETaskType); null removes it. The
  // creator must outlive its registration.
  void SetTypeCreator(uint32_t type, CTaskTypeCreator* creator);
  // The row reader of the tasks of `type` (ETaskType) for the level loads;
  // null removes it. The reader must outlive its registration.
  void SetRowReader(uint32_t type, CTaskRowReader* reader);
  CTaskRowReader* GetRowReader(uint32_t type) const;
  // The starter of the tasks of `type` that start their own way; null
  // removes it. The starter must outlive its registration.
  void SetTypeStarter(uint32_t type, CTaskTypeStarter* starter);
  CTaskTypeStarter* GetTypeStarter(uint32_t type) const;

  // The kernel's 500 ms tick: at most once a second, every main-pinned task
  // that is not a sub-task and has a main object polls the engine (forced),
  // and then the load level of released tasks falls.
  void OnTimer();
  // After an engine restart: every main-pinned task, sub-tasks included,
  // restarts what it ran before the crash, in pin order.
  void OnEngineRestarted();
  // Before the engine shuts down: every main-pinned task lets go of its
  // engine task, whose references would otherwise keep it alive for good.
  void DeleteEngineTasks();
  // Raises the id counter past `value`: an id, a stored counter value, or
  // all ones (the end of the start-up load).
  void UpdateTaskIdCounter(uint64_t value);
  uint64_t GetTaskIdCounter() const { return idAllocator_.GetCounter(); }
  // A new task id (see CTaskIdAllocator).
  uint64_t AllocateTaskId();

  CTaskCache& GetTaskCache() { return cache_; }
  // Raises the id counter past the task's id, maps the task and pins what
  // its objects ask for (see CTaskCache::RegisterTask); any number of times.
  bool RegisterTask(CTaskCacheItem* task);
  // A main or full object whose last outside holder let go.
  void ReleaseMainPin(CTaskCacheItem* task) { cache_.Unpin(CTaskCache::kMainPinned, task); }
  void ReleaseExtraPin(CTaskCacheItem* task) { cache_.Unpin(CTaskCache::kExtraPinned, task); }
  void EnumTopLevelTasksOfCategory(const CCategory* category, CEnumTask* enumerator) const {
    cache_.EnumTopLevelTasksOfCategory(category, enumerator);
  }
  // The top-level tasks owned by `category` (null: those without a
  // category), in ascending id order. O(number of tasks).
  std::vector<tessary::platform::ComPtr<CTaskBasic>> CollectTasksByOwner(const CCategory* category) const;
  // The flow figures of the tasks whose main object is pinned and has engine
  // figures (a task without them adds nothing to a flow sum), in pin order.
  // Walks the pinned tasks without copying them.
  std::vector<TaskFlowSample> GetMainPinnedTaskFlows() const;
  // A task's engine task is deleted: the kernel adds its received bytes to
  // the removed-task total, unless its engine figures are unknown or its
  // additional flag 0 keeps it out of the counted flow.
  void AddRemovedTaskFlow(const CTask& main);
  // ---- The start-up load.

  // Whether the start-up load has completed (its end step has run).
  bool IsLoadedInitially() const { return loadedInitially_; }
  // The end step of every start-up load, whatever its result: the id counter
  // gets its first value when nothing set it, and the load counts as done.
  void OnInitialLoadFinished();
  // Runs long owning-thread work (row loads) in short messages.
  void RunSliced(std::unique_ptr<CSlicedWorkRunner::Work> work) { slicedWork_.Run(std::move(work)); }
  const CSlicedWorkRunner& GetSlicedWorkRunner() const { return slicedWork_; }

  // Tick of the last poll (0 before the first).
  uint32_t GetLastPollTick() const { return lastPollTick_; }

  // ---- Settings kept for the Bt download helper.

  // The folder that holds the seed file copies; true when it changed.
  bool SetBtConfigurationFilePath(const std::u16string& directory);
  const std::u16string& GetBtConfigurationFilePath() const { return btConfigurationFilePath_; }
  // Seconds a finished task seeds; all ones (the default) never expires.
  void SetScheduledSeedingPeriod(uint32_t seconds) { scheduledSeedingPeriod_ = seconds; }
  uint32_t GetScheduledSeedingPeriod() const { return scheduledSeedingPeriod_; }

  HRESULT AttachListener(IUnknown* sink) override;
  HRESULT DetachListener(IUnknown* sink) override;
  HRESULT CreateP2spTask(BSTR url, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description, ULONG urlCodePage,
                         ULONG referenceUrlCodePage, IP2spTask** task) override;
  HRESULT CreatePreDownloadP2spTask(BSTR url, BSTR referenceUrl, ULONG urlCodePage, ULONG referenceUrlCodePage,
                                    IP2spTask** task) override;
  HRESULT CreateImportedP2spTask(IP2spTaskImporterResult* result, IP2spTask** task) override;
  HRESULT CreateBtTask(BSTR seedFilePath, IBtSeedFileInfo* seedFileInfo, BSTR savePath, BSTR name,
                       ULONG* fileIndexes, ULONG fileIndexCount, BSTR* trackerUrls, ULONG trackerUrlCount,
                       IBtTask** task) override;
  HRESULT CreateImportedBtTask(IBtTaskImporterResult* result, IBtSeedFileInfo* seedFileInfo, ULONG* fileIndexes,
                               ULONG fileIndexCount, BSTR* trackerUrls, ULONG trackerUrlCount,
                               IBtTask** task) override;
  HRESULT CreateEmuleTask(BSTR ed2kLink, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                          IEmuleTask** task) override;
  HRESULT CreateImportedEmuleTask(IEmuleTaskImporterResult* result, IEmuleTask** task) override;
  HRESULT CreateGroupTask(BSTR first, BSTR name, BSTR description, IGroupTask** task) override;
  HRESULT LoadInitiallyAsync(ITaskMgrLoadInitiallyCallback* callback, ULONG cookie) override;
  HRESULT LoadTaskAsync(ITaskBasic** tasks, ULONG count, ULONG level, ITaskMgrLoadTaskCallback* callback,
                        ULONG cookie) override;
  HRESULT EnumTask(ULONG kind, IEnumTask** enumerator) override;
  HRESULT DestroyTaskAsync(ITaskBasic** tasks, ULONG count, ETaskFileDeleteOperation operation,
                           ITaskMgrBatchDestroyTaskCallback* callback, ULONG cookie) override;
  HRESULT FindTaskAsync(ULONG kind, const BYTE** keys, ULONG keyCount, ETaskClassFilter classFilter,
                        ITaskMgrBatchFindTaskCallback* callback, ULONG cookie) override;
  HRESULT GetTaskFromId(ULONGLONG taskId, ITaskBasic** task) override;
  HRESULT GetLoadedObjectCount(ULONG* mainCount, ULONG* fullCount) override;
  HRESULT NotifyGroupTaskInserted(IGroupTask* group, ITaskBasic** tasks, ULONG count) override;
  HRESULT NotifyGroupTaskRemoved(IGroupTask* group, ITaskBasic** tasks, ULONG count) override;

  HRESULT FindTaskFileAsync(const WCHAR** keys, ULONG keyCount, ETaskClassFilter classFilter,
                            ITaskMgrFindTaskFileCallback* callback, ULONG cookie) override;

  HRESULT CreateMagnetTask(BSTR magnetLink, BSTR savePath, IMagnetTask** task) override;
  HRESULT CreateCompleteP2spTask(BSTR url, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                 ULONG urlCodePage, ULONG referenceUrlCodePage, ULONGLONG creationTime,
                                 ULONGLONG completionTime, ULONGLONG fileSize, IP2spTask** task) override;

 private:
  static constexpr uint32_t kTypeCreatorSlots = TT_Magnet + 1;

  // The creation flow after the argument checks: the started test, the
  // type's creator, the result interface into `out`, then OnInitialized and
  // OnTaskCreated.
  HRESULT CreateTask(uint32_t type, const TaskCreateRequest& request, const IID& resultIid, void** out);
  // The task records of the main-pinned list, counted, in pin order: the
  // walkers may pin, unpin or release tasks while they run.
  std::vector<tessary::platform::ComPtr<CTaskBasic>> CopyMainPinnedTasks() const;

  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread only.
  CTaskMgrDriver* driver_ = nullptr;
  CTaskIdAllocator idAllocator_;
  CTaskCache cache_;
  uint32_t lastPollTick_ = 0;
  CStoredTaskPropertyCommandMaker storedPropertyCommands_;
  CTaskPropertyCommandMaker* propertyCommandMaker_ = &storedPropertyCommands_;
  SequencedTime timeStamps_;
  CTaskWorldFirers firers_;
  CTaskTypeCreator* typeCreators_[kTypeCreatorSlots] = {};
  CTaskRowReader* rowReaders_[kTypeCreatorSlots] = {};
  CTaskTypeStarter* typeStarters_[kTypeCreatorSlots] = {};
  bool loadedInitially_ = false;
  std::u16string btConfigurationFilePath_;
  uint32_t scheduledSeedingPeriod_ = 0xFFFFFFFF;
  // Last: its pending slices refer to the members above.
  CSlicedWorkRunner slicedWork_;
};

}  // namespace QzTessary
