#pragma once

// The kernel's task manager. The kernel embeds it and calls its tick, its
// engine-restart step and the id counter; the pin list the tick walks holds
// no task until tasks can be loaded and created. The COM slots not built
// yet answer E_NOTIMPL and clear their out pointer.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "foundation/event/TaskEventFirers.h"
#include "platform/thread/OwningThreadChecker.h"
#include "task/SequencedTime.h"
#include "taskmgr/ITaskMgr.h"
#include "taskmgr/TaskFlowSample.h"

namespace QzGlobal {
class CCommandMgr;
}

namespace QzTessary {

class CTaskMgrDriver;
class CCategoryMgr;
class CTaskBasic;
class CTaskPropertyCommandMaker;

class CTaskMgr : public tessary::platform::ObjectRoot, public ITaskMgr {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  CTaskMgr() = default;

  void SetDriver(CTaskMgrDriver* driver) { driver_ = driver; }
  CTaskMgrDriver* GetDriver() const { return driver_; }
  // The driver's; null without a driver.
  QzGlobal::CCommandMgr* GetCommandMgr() const;
  CCategoryMgr* GetCategoryMgr() const;

  // Makes the set-task-property commands that tasks post; null: none can be
  // made, and changes stay in memory.
  void SetPropertyCommandMaker(CTaskPropertyCommandMaker* maker) { propertyCommandMaker_ = maker; }
  CTaskPropertyCommandMaker* GetPropertyCommandMaker() const { return propertyCommandMaker_; }

  // The one stamp source of every task: the next stamp now, or at `seconds`.
  uint64_t NewTimeStamp();
  uint64_t TimeStampFromTime(uint64_t seconds);

  // A task's status changed: the category views of a top-level task hear it.
  void OnTaskStatusChanged(CTaskBasic* task);
  QzGlobal::CTaskBasicEventFirer& GetTaskBasicEventFirer() { return taskBasicEventFirer_; }
  QzGlobal::CTaskEventFirer& GetTaskEventFirer() { return taskEventFirer_; }

  // The kernel's 500 ms tick: polls the tasks in use at most once a second.
  void OnTimer();
  // After an engine restart: every pinned task handles the restart.
  void OnEngineRestarted();
  // Raises the id counter past `value`: an id, a stored counter value, or
  // all ones (the end of the start-up load).
  void UpdateTaskIdCounter(uint64_t value);
  uint64_t GetTaskIdCounter() const { return idCounter_; }
  // The flow figures of the tasks whose main object is pinned, in pin order.
  // Grows with the number of pinned tasks.
  std::vector<TaskFlowSample> GetMainPinnedTaskFlows() const;
  // Tick of the last poll (0 before the first).
  uint32_t GetLastPollTick() const { return lastPollTick_; }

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
  HRESULT CreateImportedBtTask(IBtTaskImporterResult* result, BSTR savePath, BSTR name, ULONG* fileIndexes,
                               ULONG fileIndexCount, BOOL download, IBtTask** task) override;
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

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread only.
  CTaskMgrDriver* driver_ = nullptr;
  uint64_t idCounter_ = ~uint64_t{0};
  uint32_t lastPollTick_ = 0;
  std::vector<TaskFlowSample> mainPinned_;
  CTaskPropertyCommandMaker* propertyCommandMaker_ = nullptr;
  SequencedTime timeStamps_;
  QzGlobal::CTaskBasicEventFirer taskBasicEventFirer_;
  QzGlobal::CTaskEventFirer taskEventFirer_;
};

}  // namespace QzTessary
