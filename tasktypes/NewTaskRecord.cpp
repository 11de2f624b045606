/*
 * Finishes a new task in one call, running the step that can fail before it draws an id, so that a
 * failed creation uses up no task id.
 */
#include "tasktypes/NewTaskRecord.h"

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/TaskStatus.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

HRESULT CompleteNewTask(CTask& task, CTaskMgr& taskMgr) {
  CTaskBasic* basic = task.GetBasic();
  if (basic == nullptr) return E_FAIL;
  const HRESULT made = task.EnsureStatusDetail();
  if (FAILED(made)) {
    basic->SetMain(nullptr);
    return made;
  }
  basic->SetTaskId(taskMgr.AllocateTaskId());
  basic->SetStatusField(TS_StandBy);
  task.SetCreationTimeValue(taskMgr.NewTimeStamp());
  return S_OK;
}

}  // namespace QzTessary
