/*
 * Carries a start from the state check through the engine to the posted wait. Initialize either
 * settles it at once with a nonzero result or leaves a start-pending task below level 2, which
 * LoadThenStart raises before OnLoaded resumes. Both ways meet in StartLoaded and then StartWait.
 * The task's status is what they share with the rest of the program: OnLoaded and Requeue look
 * again for TS_StartPending before they move the task on.
 */
#include "task/start/CTaskBasicStartCommand.h"

#include <memory>

#include "category/scheduler/RunningSlotsAtStart.h"
#include "foundation/command/CommandMgr.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/start/CTaskBasicWaitForStartCommand.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/LoadTasksToLevel.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

HRESULT CTaskBasicStartCommand::Start(CTaskBasic* task, BOOL force, ITaskBasicStartCallback* callback, ULONG cookie,
                                      int32_t engineTaskId) {
  // Shared because the load's completion holds a copy, which keeps the command alive after this
  // call returns. A start settled by Initialize drops the last reference here, and the destructor
  // runs at once.
  auto command = std::make_shared<CTaskBasicStartCommand>(callback, cookie);
  const HRESULT initialised = command->Initialize(task, engineTaskId, force);
  // The 1 of a start already decided equals S_FALSE, so it goes to the caller unchanged, as the
  // failures do.
  if (initialised != 0) return initialised;
  LoadThenStart(command);
  return S_OK;
}

CTaskBasicStartCommand::CTaskBasicStartCommand(ITaskBasicStartCallback* callback, ULONG cookie) : cookie_(cookie) {
  if (callback != nullptr) callback->QueryInterface(IID_ITaskBasicStartCallback, callback_.OutVoid());
}

CTaskBasicStartCommand::~CTaskBasicStartCommand() {
  if (engineHandle_ != CTask::kNoEngineTask) AQDL_DeleteTask(static_cast<uint32_t>(engineHandle_));
}

HRESULT CTaskBasicStartCommand::Initialize(CTaskBasic* task, int32_t engineTaskId, BOOL force) {
  // Stored ahead of every refusal, so that the destructor deletes a handed-over engine task even
  // when the start goes no further.
  engineHandle_ = engineTaskId;
  if (task == nullptr) return E_POINTER;
  task_ = task;
  if (task->IsPreDownload()) return KRN_E_TASK_PREDOWNLOADING;
  if (task->IsReInitializing()) return KRN_E_TASK_PENDING;
  switch (task->GetStatusValue()) {
    case TS_Succeeded:
    case TS_Seeding:  // already complete: a new start must not end the upload
      Report(KRN_E_TASK_COMPLETED);
      return 1;
    case TS_Started:
      Report(S_OK);
      return 1;
    case TS_StartPending:
      // Joins the start under way: this caller gets a wait of its own, and the engine is not asked
      // a second time.
      StartWait(S_OK);
      return 1;
    case TS_StopPending:
      return KRN_E_TASK_PENDING;
    case kTaskStatusUnderDestruction:
      return KRN_E_INVALID_STATE;
    default:
      break;
  }
  if (task->IsWaitingWithEngineTask()) return KRN_E_TASK_PENDING;
  const HRESULT limit = CheckRunningLimit(force);
  if (FAILED(limit)) return limit;
  if (limit == S_FALSE) {
    task->SetStatus(TS_StartWaiting);
    Report(KRN_E_TASK_WAITING);
    return 1;
  }
  // Must precede the load and the engine start, because OnLoaded and StartLoaded take any other
  // status to mean that the task has moved on meanwhile.
  task->SetStatus(TS_StartPending);
  if (task->GetLoadLevel() < 2) return 0;
  StartLoaded();
  return 1;
}

HRESULT CTaskBasicStartCommand::CheckRunningLimit(BOOL force) const {
  if (task_->IsSubTask()) {
    // A sub-task is held to its group's own limit; schedule freedom does
    // not exempt it.
    CTaskBasic* group = task_->GetOwnerGroupTask();
    CTask* groupMain = group != nullptr ? group->GetMain() : nullptr;
    // Tested before `force`, so even a forced or background sub-task is refused when its group has
    // no main object.
    if (groupMain == nullptr) return E_FAIL;
    if (force || (task_->GetFlags() & CTaskBasic::kBackground) != 0) return S_OK;
    return groupMain->AreSubTaskSlotsTaken() ? S_FALSE : S_OK;
  }
  if (force || (task_->GetFlags() & (CTaskBasic::kBackground | CTaskBasic::kFreeFromSchedule)) != 0) return S_OK;
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  // Without a task manager no limit applies here; the start then fails later, when it has to load
  // or to post its wait.
  return taskMgr != nullptr && AreRunningSlotsTaken(*taskMgr, *task_, false) ? S_FALSE : S_OK;
}

void CTaskBasicStartCommand::LoadThenStart(const std::shared_ptr<CTaskBasicStartCommand>& command) {
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  if (taskMgr == nullptr) {
    command->Requeue(E_FAIL);
    return;
  }
  LoadTasksToLevel(*taskMgr, {command->task_.Get()}, true,
                   [command](HRESULT loaded) { command->OnLoaded(loaded); });
}

void CTaskBasicStartCommand::OnLoaded(HRESULT loaded) {
  // Stopped, started or destroyed meanwhile: the wait reports what it became.
  if (task_->GetStatusValue() != TS_StartPending) {
    // The wait finds a status other than start-pending and reports without being posted: a task
    // stopped during a good load gives S_FALSE, and after a failed load the caller hears the
    // load's failure.
    StartWait(FAILED(loaded) ? loaded : S_OK);
    return;
  }
  if (FAILED(loaded)) {
    tessary::platform::LogCause("a start could not load its task");
    Requeue(loaded);
    return;
  }
  if (task_->GetLoadLevel() < 2) {
    Requeue(KRN_E_TASK_WAITING);
    return;
  }
  StartLoaded();
}

void CTaskBasicStartCommand::StartLoaded() {
  tessary::platform::ComPtr<CTask> main{task_->GetMain()};
  const HRESULT started = main->StartInEngine(engineHandle_);
  // A failed start of a task still pending goes back to the queue; one that
  // moved the task on (a forbidden task failed) is the wait's to report.
  if (FAILED(started) && task_->GetStatusValue() == TS_StartPending) {
    Requeue(started);
    return;
  }
  StartWait(started);
}

void CTaskBasicStartCommand::StartWait(HRESULT engineStartResult) {
  auto wait = std::make_unique<CTaskBasicWaitForStartCommand>();
  wait->SetCallback(callback_.Get(), static_cast<ITaskBasic*>(task_.Get()), cookie_);
  const HRESULT result = wait->Initialize(task_.Get(), engineStartResult);
  if (result != 0) {
    // A result of 1 means the wait has already called the callback, so reporting it again would
    // make the caller hear the start twice.
    if (FAILED(result)) Report(result);
    return;
  }
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  QzGlobal::CCommandMgr* commandMgr = taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr;
  HRESULT posted = commandMgr != nullptr ? commandMgr->ExecuteCommand(wait) : E_FAIL;
  // A command still held was taken by nobody.
  if (SUCCEEDED(posted) && wait) posted = E_FAIL;
  if (FAILED(posted)) {
    // Nobody would move the task on: release it as the wait's deadline does.
    tessary::platform::LogCause("the wait for a start could not be posted");
    if (tessary::platform::ComPtr<CTask> main{task_->GetMain()}; main && main->HasEngineTask()) main->StopInEngine();
    task_->SetStatus(TS_Stopped);
    Report(posted);
  }
}

void CTaskBasicStartCommand::Requeue(HRESULT result) {
  // A status set by someone else in the meantime stays as it is; the caller hears the result
  // either way.
  if (task_->GetStatusValue() == TS_StartPending) task_->SetStatus(TS_StartWaiting);
  Report(result);
}

void CTaskBasicStartCommand::Report(HRESULT result) {
  if (callback_) callback_->Complete(static_cast<ITaskBasic*>(task_.Get()), result, cookie_);
}

}  // namespace QzTessary
