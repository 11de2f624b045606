/*
 * Carries a group through a start or a re-download as a chain of load callbacks that share one
 * GroupRequest. StartTask answers a finished, running or stopping group at once; otherwise it
 * loads the group, then its chosen sub-tasks, and only then starts them and posts a command that
 * waits for the group's own start. The group's state is looked up again after the loads, because
 * it can change while they run. ReDownloadTask needs one load and then posts its commands in
 * order, sub-tasks before the group.
 */
#include "tasktypes/group/CGroupTaskStarter.h"

#include <memory>

#include "category/scheduler/RunningSlotsAtStart.h"
#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/reinit/CTaskBasicReInitializeCommand.h"
#include "task/start/CTaskBasicWaitForStartCommand.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/LoadTasksToLevel.h"
#include "tasktypes/group/CGroupTask.h"

namespace QzTessary {

namespace {

using tessary::platform::ComPtr;

// One start or re-download in flight: the task and the caller's callback.
struct GroupRequest {
  // The references keep the task and the callback alive until the last load callback drops the
  // shared request.
  ComPtr<CTaskBasic> task;
  ComPtr<ITaskBasicStartCallback> callback;
  ULONG cookie = 0;
  BOOL force = FALSE;

  // With no callback the result is dropped, so callers need not test for one.
  void Report(HRESULT result) const {
    if (callback) callback->Complete(static_cast<ITaskBasic*>(task.Get()), result, cookie);
  }
  // The main object is looked up on each call instead of being stored, as it may not exist before
  // the load. A task whose main object is missing or is not a group gives null.
  CGroupTask* Group() const { return dynamic_cast<CGroupTask*>(task->GetMain()); }
};

std::shared_ptr<GroupRequest> MakeRequest(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie,
                                          BOOL force) {
  auto request = std::make_shared<GroupRequest>();
  request->task = task;
  // The callback is asked for its interface here, so the request holds its own reference and not
  // the caller's pointer.
  if (callback != nullptr) callback->QueryInterface(IID_ITaskBasicStartCallback, request->callback.OutVoid());
  request->cookie = cookie;
  request->force = force;
  return request;
}

// A forced start, or a group flagged as background or free from the schedule, does not wait for a
// slot.
bool MustWait(CTaskMgr& taskMgr, const GroupRequest& request) {
  if (request.force || (request.task->GetFlags() & (CTaskBasic::kBackground | CTaskBasic::kFreeFromSchedule)) != 0)
    return false;
  // The group itself is StartPending and counted already.
  return AreRunningSlotsTaken(taskMgr, *request.task, true);
}

void WaitForGroupStart(CTaskMgr& taskMgr, const GroupRequest& request) {
  auto wait = std::make_unique<CTaskBasicWaitForStartCommand>();
  wait->SetCallback(request.callback.Get(), static_cast<ITaskBasic*>(request.task.Get()), request.cookie);
  const HRESULT initialised = wait->Initialize(request.task.Get(), S_OK);
  if (initialised != 0) {
    if (FAILED(initialised)) request.Report(initialised);
    return;
  }
  QzGlobal::CCommandMgr* commandMgr = taskMgr.GetCommandMgr();
  // A missing command manager becomes E_FAIL and takes the same path as a failed post, so the
  // caller still hears of it.
  const HRESULT posted = commandMgr != nullptr ? commandMgr->ExecuteCommand(wait) : E_FAIL;
  if (FAILED(posted)) {
    tessary::platform::LogCause("group task: the wait for its start could not be posted");
    request.Report(posted);
  }
}

void StartChosenSubTasks(CTaskMgr& taskMgr, const std::shared_ptr<GroupRequest>& request) {
  CGroupTask* group = request->Group();
  // The status may have changed while the loads ran, for example through a stop. Such a start is
  // dropped with S_FALSE instead of reviving the group.
  if (group == nullptr || request->task->GetStatusValue() != TS_StartPending) {
    request->Report(group == nullptr ? E_FAIL : S_FALSE);
    return;
  }
  if (MustWait(taskMgr, *request)) {
    // The status changes before the report, so a callback that looks at the group already sees it
    // waiting.
    request->task->SetStatus(TS_StartWaiting);
    request->Report(KRN_E_TASK_WAITING);
    return;
  }
  group->EnsureStatusDetail();
  group->OnEngineTaskReady();
  for (CTaskBasic* subTask : group->GetDownloadSubTasks()) group->StartSubTask(subTask);
  group->OnStartedInEngine();
  WaitForGroupStart(taskMgr, *request);
}

}  // namespace

HRESULT CGroupTaskStarter::StartTask(CTaskBasic* task, BOOL force, ITaskBasicStartCallback* callback, ULONG cookie,
                                     int32_t) {
  if (task == nullptr || taskMgr_.GetCommandMgr() == nullptr) return E_POINTER;
  if (task->IsReInitializing()) return KRN_E_TASK_PENDING;
  auto request = MakeRequest(task, callback, cookie, force);
  switch (task->GetStatusValue()) {
    case TS_Succeeded:
      request->Report(KRN_E_TASK_COMPLETED);
      return S_FALSE;
    case TS_Started:
      request->Report(S_OK);
      return S_FALSE;
    // The rejections below reach the caller only as the return value; the two cases above also go
    // through the callback.
    case TS_StopPending:
      return KRN_E_TASK_PENDING;
    case kTaskStatusUnderDestruction:
      return KRN_E_INVALID_STATE;
    case TS_StartWaiting:
    case TS_StandBy:
    case TS_Stopped:
    case TS_Failed:
      // StartPending is set before the load, because StartChosenSubTasks goes on only if it still
      // finds that status.
      task->SetStatus(TS_StartPending);
      break;
    default:
      break;
  }
  CTaskMgr& taskMgr = taskMgr_;
  // The group with its sub-tasks, then its chosen sub-tasks, to the full
  // level: a sub-task below it could not start.
  LoadTasksToLevel(taskMgr, {task}, true, [&taskMgr, request](HRESULT loaded) {
    CGroupTask* group = FAILED(loaded) ? nullptr : request->Group();
    if (group == nullptr) {
      // A failed load takes the group out of StartPending, so a later StartTask can begin again
      // from StartWaiting.
      request->task->SetStatus(TS_StartWaiting);
      request->Report(FAILED(loaded) ? loaded : E_FAIL);
      return;
    }
    if (group->GetDownloadSubTasks().empty()) {
      request->task->SetStatus(TS_Succeeded);
      request->Report(KRN_E_TASK_COMPLETED);
      return;
    }
    // The result of this second load is not looked at: StartChosenSubTasks checks the group and
    // its status for itself.
    LoadTasksToLevel(taskMgr, group->GetDownloadSubTasks(), true,
                 [&taskMgr, request](HRESULT) { StartChosenSubTasks(taskMgr, request); });
  });
  return S_OK;
}

HRESULT CGroupTaskStarter::ReDownloadTask(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie) {
  if (task == nullptr || taskMgr_.GetCommandMgr() == nullptr) return E_POINTER;
  auto request = MakeRequest(task, callback, cookie, FALSE);
  LoadTasksToLevel(taskMgr_, {task}, true, [request](HRESULT loaded) {
    CGroupTask* group = FAILED(loaded) ? nullptr : request->Group();
    if (group == nullptr) {
      request->Report(FAILED(loaded) ? loaded : E_FAIL);
      return;
    }
    // The sub-tasks' commands go first, so the group restarts after them.
    for (uint32_t position = 0; position < group->GetSubTaskCount(); ++position) {
      CTaskBasic* subTask = group->GetSubTaskAt(position);
      if (subTask == nullptr) continue;
      if (FAILED(CTaskBasicReInitializeCommand::Post(subTask, nullptr, 0))) return;
    }
    // Only the group's own command carries the caller's callback; the sub-tasks' commands were
    // posted with none.
    const HRESULT posted = CTaskBasicReInitializeCommand::Post(request->task.Get(), request->callback.Get(), request->cookie);
    if (FAILED(posted)) request->Report(posted);
  });
  return S_OK;
}

}  // namespace QzTessary
