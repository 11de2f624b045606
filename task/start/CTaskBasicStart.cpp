// CTaskBasic's start slot and the start dispatcher.

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/start/CTaskBasicStartCommand.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskTypeStarter.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

HRESULT CTaskBasic::Start(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  // A queued task is started by the scheduler, or by a forced start.
  if (GetStatusValue() == TS_StartWaiting && !force) {
    if (callback != nullptr) callback->Complete(static_cast<ITaskBasic*>(this), KRN_E_TASK_WAITING, cookie);
    return S_FALSE;
  }
  return StartTask(force, callback, cookie, CTask::kNoEngineTask);
}

HRESULT CTaskBasic::StartTask(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie, int32_t engineTaskId) {
  owningThread_.DCheckCalledOnOwningThread();
  if (CTaskTypeStarter* starter = GetTaskMgr() != nullptr ? GetTaskMgr()->GetTypeStarter(type_) : nullptr)
    return starter->StartTask(this, force, callback, cookie, engineTaskId);
  if (type_ == TT_Group) return E_NOTIMPL;
  return CTaskBasicStartCommand::Start(this, force, callback, cookie, engineTaskId);
}

}  // namespace QzTessary
