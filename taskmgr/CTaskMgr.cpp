#include "taskmgr/CTaskMgr.h"

#include <algorithm>

#include "category/CCategoryMgr.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgrDriver.h"
#include "tasktypes/NotBuiltYet.h"

namespace QzTessary {

namespace {

constexpr uint64_t kCounterUnknown = ~uint64_t{0};
constexpr uint64_t kCounterMask = 0x3FFFFFF;
constexpr uint32_t kPollIntervalMs = 1000;

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CTaskMgr::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CTaskMgr, ITaskMgr>(),
      tessary::platform::ImplementationEntry<CTaskMgr>(),
  };
  return kMap;
}

QzGlobal::CCommandMgr* CTaskMgr::GetCommandMgr() const {
  return driver_ != nullptr ? driver_->GetCommandMgr() : nullptr;
}

CCategoryMgr* CTaskMgr::GetCategoryMgr() const { return driver_ != nullptr ? driver_->GetCategoryMgr() : nullptr; }

uint64_t CTaskMgr::NewTimeStamp() {
  owner_.DCheckCalledOnOwningThread();
  return timeStamps_.Touch();
}

uint64_t CTaskMgr::TimeStampFromTime(uint64_t seconds) {
  owner_.DCheckCalledOnOwningThread();
  return timeStamps_.SetSeconds(seconds);
}

void CTaskMgr::OnTaskStatusChanged(CTaskBasic* task) {
  owner_.DCheckCalledOnOwningThread();
  CCategoryMgr* categoryMgr = GetCategoryMgr();
  if (categoryMgr == nullptr || !categoryMgr->IsInitialized() || task->IsSubTask()) return;
  categoryMgr->OnTaskChanged(task, CTaskBasic::kChangeStatus);
}

void CTaskMgr::RegisterTask(CTaskBasic* task) {
  owner_.DCheckCalledOnOwningThread();
  UpdateTaskIdCounter(task->GetTaskId());
  CTask* main = task->GetMain();
  if (main == nullptr || main->IsReleasable()) return;
  if (main->GetCacheListPosition() != mainPinnedTasks_.end()) return;
  main->SetCacheListPosition(mainPinnedTasks_.insert(mainPinnedTasks_.end(), task));
}

void CTaskMgr::ReleaseMainPin(CTaskBasic* task) {
  owner_.DCheckCalledOnOwningThread();
  CTask* main = task->GetMain();
  TaskPinPosition position = main != nullptr ? main->GetCacheListPosition() : mainPinnedTasks_.end();
  if (position == mainPinnedTasks_.end()) {
    position = std::find(mainPinnedTasks_.begin(), mainPinnedTasks_.end(), task);
    if (position == mainPinnedTasks_.end()) return;
  }
  mainPinnedTasks_.erase(position);
  releasedTasks_.push_back(task);
}

void CTaskMgr::OnTimer() {
  owner_.DCheckCalledOnOwningThread();
  uint32_t now = ::GetTickCount();
  if (now - lastPollTick_ < kPollIntervalMs) return;
  lastPollTick_ = now;
  // Each pinned main object polls the engine here once tasks can be loaded;
  // the pin list holds none before that.
}

void CTaskMgr::OnEngineRestarted() {
  owner_.DCheckCalledOnOwningThread();
  // Every pinned task restarts what it ran before the crash once tasks
  // exist; with none pinned there is nothing to restart.
}

void CTaskMgr::UpdateTaskIdCounter(uint64_t value) {
  owner_.DCheckCalledOnOwningThread();
  if (value == kCounterUnknown) {
    if (idCounter_ == kCounterUnknown) idCounter_ = 1;
    return;
  }
  uint64_t counter = value <= kCounterMask ? value : (value >> 26) & kCounterMask;
  if (idCounter_ == kCounterUnknown || counter >= idCounter_) idCounter_ = counter + 1;
}

std::vector<TaskFlowSample> CTaskMgr::GetMainPinnedTaskFlows() const {
  owner_.DCheckCalledOnOwningThread();
  return mainPinned_;
}

HRESULT CTaskMgr::AttachListener(IUnknown*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CTaskMgr::DetachListener(IUnknown*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CTaskMgr::CreateP2spTask(BSTR, BSTR, BSTR, BSTR, BSTR, ULONG, ULONG, IP2spTask** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::CreatePreDownloadP2spTask(BSTR, BSTR, ULONG, ULONG, IP2spTask** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::CreateImportedP2spTask(IP2spTaskImporterResult*, IP2spTask** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::CreateBtTask(BSTR, IBtSeedFileInfo*, BSTR, BSTR, ULONG*, ULONG, BSTR*, ULONG, IBtTask** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::CreateImportedBtTask(IBtTaskImporterResult*, BSTR, BSTR, ULONG*, ULONG, BOOL, IBtTask** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::CreateEmuleTask(BSTR, BSTR, BSTR, BSTR, BSTR, IEmuleTask** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::CreateImportedEmuleTask(IEmuleTaskImporterResult*, IEmuleTask** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::CreateGroupTask(BSTR, BSTR, BSTR, IGroupTask** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::LoadInitiallyAsync(ITaskMgrLoadInitiallyCallback*, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CTaskMgr::LoadTaskAsync(ITaskBasic**, ULONG, ULONG, ITaskMgrLoadTaskCallback*, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CTaskMgr::EnumTask(ULONG, IEnumTask** enumerator) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(enumerator);
}

HRESULT CTaskMgr::DestroyTaskAsync(ITaskBasic**, ULONG, ETaskFileDeleteOperation, ITaskMgrBatchDestroyTaskCallback*,
                                   ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CTaskMgr::FindTaskAsync(ULONG, const BYTE**, ULONG, ETaskClassFilter, ITaskMgrBatchFindTaskCallback*, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CTaskMgr::GetTaskFromId(ULONGLONG, ITaskBasic** task) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(task);
}

HRESULT CTaskMgr::GetLoadedObjectCount(ULONG*, ULONG*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CTaskMgr::NotifyGroupTaskInserted(IGroupTask*, ITaskBasic**, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CTaskMgr::NotifyGroupTaskRemoved(IGroupTask*, ITaskBasic**, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

}  // namespace QzTessary
