#include "task/start/CTaskBasicStopCommand.h"

#include "task/CSubTaskGroup.h"

namespace QzTessary {

HRESULT CTaskBasicStopCommand::Initialize(CTaskBasic* task) {
  if (task == nullptr) return E_INVALIDARG;
  HoldTask(task);
  const uint32_t old = task->GetStatusValue();
  switch (old) {
    case TS_StopPending:
      return 0;  // a stop is under way: wait for it too
    case TS_StartPending:
      return KRN_E_TASK_PENDING;
    case TS_Stopped:
    case TS_Succeeded:
    case TS_Failed:
      InvokeCallback(S_OK);
      return 1;
    case TS_Seeding:
      // A seeding task has no engine task: its upload stops, and it stays
      // succeeded whatever the engine says.
      if (CTask* main = task->GetMain()) main->StopUpload();
      task->SetStatus(TS_Succeeded);
      InvokeCallback(S_OK);
      return 1;
    default:
      break;
  }
  if (CSubTaskGroup* group = SubTaskGroupOf(task)) {
    // The group stops with its sub-tasks; its recomputation ends the stop.
    task->SetStatus(TS_StopPending);
    if (old != TS_StartWaiting) group->StopDownloadSubTasks();
    return 0;
  }
  tessary::platform::ComPtr<CTask> main{task->GetMain()};
  if (!main || !main->HasEngineTask()) {
    task->SetStatus(TS_Stopped);
    InvokeCallback(S_OK);
    return 1;
  }
  task->SetStatus(TS_StopPending);
  // A waiting task's engine task was stopped when it was sent back to the
  // queue.
  if (old != TS_StartWaiting) main->StopInEngine();
  return 0;
}

HRESULT CTaskBasicStopCommand::Outcome(uint32_t status) {
  switch (status) {
    case TS_StopPending:
      return E_PENDING;
    case TS_Stopped:
    case TS_Succeeded:
    case TS_Failed:
      return S_OK;
    default:
      return S_FALSE;
  }
}

}  // namespace QzTessary
