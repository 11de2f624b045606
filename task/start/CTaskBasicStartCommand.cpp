#include "task/start/CTaskBasicStartCommand.h"

#include <memory>

#include "foundation/command/CommandMgr.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/start/CTaskBasicWaitForStartCommand.h"
#include "taskmgr/CTaskMgr.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

CTaskBasicStartCommand::CTaskBasicStartCommand(ITaskBasicStartCallback* callback, ULONG cookie) : cookie_(cookie) {
  if (callback != nullptr) callback->QueryInterface(IID_ITaskBasicStartCallback, callback_.OutVoid());
}

CTaskBasicStartCommand::~CTaskBasicStartCommand() {
  if (engineHandle_ != CTask::kNoEngineTask) AQDL_DeleteTask(static_cast<uint32_t>(engineHandle_));
}

HRESULT CTaskBasicStartCommand::Initialize(CTaskBasic* task, int32_t engineTaskId, BOOL force) {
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
  if (MustWait(force)) {
    task->SetStatus(TS_StartWaiting);
    Report(KRN_E_TASK_WAITING);
    return 1;
  }
  return StartPending();
}

bool CTaskBasicStartCommand::MustWait(BOOL force) const {
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  if (force || taskMgr == nullptr || task_->IsSubTask()) return false;
  if ((task_->GetFlags() & (CTaskBasic::kBackground | CTaskBasic::kFreeFromSchedule)) != 0) return false;
  return CRunningTaskLimit::CountScheduledTasks(taskMgr->GetTaskCache()) >=
         taskMgr->GetRunningTaskLimit().GetMaxRunningTaskCount();
}

HRESULT CTaskBasicStartCommand::StartPending() {
  task_->SetStatus(TS_StartPending);
  tessary::platform::ComPtr<CTask> main{task_->GetMain()};
  if (!main || main->GetExtra() == nullptr) {
    task_->SetStatus(TS_StartWaiting);
    Report(KRN_E_TASK_WAITING);
    return 1;
  }
  const HRESULT started = main->StartInEngine(engineHandle_);
  // A failed start of a task still pending goes back to the queue; one that
  // moved the task on (a forbidden task failed) is the wait's to report.
  if (FAILED(started) && task_->GetStatusValue() == TS_StartPending) {
    task_->SetStatus(TS_StartWaiting);
    Report(started);
    return 1;
  }
  StartWait(started);
  return 1;
}

void CTaskBasicStartCommand::StartWait(HRESULT engineStartResult) {
  auto wait = std::make_unique<CTaskBasicWaitForStartCommand>();
  wait->SetCallback(callback_.Get(), static_cast<ITaskBasic*>(task_.Get()), cookie_);
  const HRESULT result = wait->Initialize(task_.Get(), engineStartResult);
  if (result != 0) {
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

void CTaskBasicStartCommand::Report(HRESULT result) {
  if (callback_) callback_->Complete(static_cast<ITaskBasic*>(task_.Get()), result, cookie_);
}

}  // namespace QzTessary
