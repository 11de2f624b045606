#include "taskmgr/CTaskMgr.h"

#include <algorithm>

#include "category/CCategoryMgr.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "taskmgr/CTaskMgrDriver.h"
#include "taskmgr/CTaskMgrLoadInitiallyCommand.h"
#include "tasktypes/NotBuiltYet.h"

namespace QzTessary {

namespace {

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

void CTaskMgr::OnTimer() {
  owner_.DCheckCalledOnOwningThread();
  uint32_t now = ::GetTickCount();
  if (now - lastPollTick_ < kPollIntervalMs) return;
  lastPollTick_ = now;
  // Each pinned main object polls the engine here once tasks can be loaded;
  // the pin list holds none before that.
  cache_.LowerLoadLevels(now);
}

void CTaskMgr::OnEngineRestarted() {
  owner_.DCheckCalledOnOwningThread();
  // Every pinned task restarts what it ran before the crash once tasks
  // exist; with none pinned there is nothing to restart.
}

void CTaskMgr::UpdateTaskIdCounter(uint64_t value) {
  owner_.DCheckCalledOnOwningThread();
  idAllocator_.Update(value);
}

bool CTaskMgr::RegisterTask(CTaskCacheItem* task) {
  owner_.DCheckCalledOnOwningThread();
  if (task->GetCacheId() != CTaskIdAllocator::kNoId) idAllocator_.Update(task->GetCacheId());
  return cache_.RegisterTask(task);
}

uint64_t CTaskMgr::AllocateTaskId() {
  owner_.DCheckCalledOnOwningThread();
  return idAllocator_.Allocate();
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

HRESULT CTaskMgr::LoadInitiallyAsync(ITaskMgrLoadInitiallyCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  auto command = std::make_unique<CTaskMgrLoadInitiallyCommand>(callback, cookie);
  if (command->Init(this) == S_FALSE) return S_FALSE;
  QzGlobal::CCommandMgr* commandMgr = GetCommandMgr();
  if (commandMgr == nullptr) {
    tessary::platform::LogCause("task manager: start-up load without a command manager");
    return E_FAIL;
  }
  return commandMgr->ExecuteCommand(std::move(command));
}

void CTaskMgr::OnInitialLoadFinished() {
  owner_.DCheckCalledOnOwningThread();
  idAllocator_.Update(CTaskIdAllocator::kNoId);
  loadedInitially_ = true;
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
