/*
 * Turns what the engine reports about a task into changes of that task. MapEngineState derives a
 * target status from the engine's state, and ApplyEngineStatusTransition decides whether that
 * target may replace the current status and whether the engine task is deleted. Deletion can
 * change the task's status or drop references, so the status is set after it.
 */
#include "tasktypes/EngineAnswer.h"

#include "foundation/util/TextConversion.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/PostTaskPropertyCommand.h"
#include "task/TaskStatus.h"
#include "taskmgr/CCreateTaskCommandBase.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {
namespace {

constexpr uint32_t kFailureEngineGone = 10001;
constexpr uint32_t kFailureQueryRefused = 1;

}  // namespace

// The failure code goes in before the status changes, so that whoever reacts to TS_Failed already
// finds it.
void FailForRefusedQuery(CTask& task, int result) {
  if (CTaskExtra* extra = task.GetExtra()) {
    extra->SetFailureErrorCode(result == kEngineResultGone ? kFailureEngineGone : kFailureQueryRefused);
  }
  task.DeleteInEngine();
  if (CTaskBasic* basic = task.GetBasic()) basic->SetStatus(TS_Failed);
}

void HoldForEngineTask(CTask& task) {
  task.EnsureStatusDetail();
  task.AddRef();
  if (task.GetExtra() != nullptr) task.GetExtra()->AddRef();
}

// On false, `target` is not written. `forbiddenFailure` is written only for a stopped or finished
// engine, so the caller must set it to false beforehand.
bool MapEngineState(CTask& task, const QZTaskInfo& info, uint32_t& target, bool& forbiddenFailure) {
  const bool forbidden = task.GetExtra() != nullptr && task.GetExtra()->IsForbiddenFlagSet();
  switch (info.state) {
    case kEngineStateCreated:
    case 1:
    case 2:
      return false;
    case kEngineStateConnecting:
    case kEngineStateDownloading:
    case kEngineStateRetrying:
    case kEngineStateSeeding:
      target = TS_Started;
      // The target stays Started here; once the engine reports Stopped, the branch below turns the
      // forbidden task into TS_Failed.
      if (forbidden) {
        task.SetStopReason(TSR_Forbidden);
        task.StopInEngine();
      }
      return true;
    case kEngineStateStopped:
    case kEngineStateFinished:
      forbiddenFailure = forbidden;
      target = forbidden ? TS_Failed : (info.state == kEngineStateStopped ? TS_Stopped : TS_Succeeded);
      return true;
    case kEngineStateFailed:
      target = TS_Failed;
      return true;
    default:
      target = TS_Unknown;
      return true;
  }
}

// For example, StopPending with target Stopped deletes the engine task and then sets Stopped,
// whereas Started with target Stopped deletes nothing and keeps the status.
void ApplyEngineStatusTransition(CTask& task, uint32_t current, uint32_t target) {
  const bool waiting = current == TS_StartWaiting;
  const bool stopping = current == TS_StopPending;
  if (waiting && target == TS_Stopped) {
    // A task queued to start again: its engine run is over, the queue stays.
    task.DeleteInEngine();
    return;
  }
  if (target == TS_Succeeded || target == TS_Failed ||
      ((waiting || stopping) && (target == TS_Stopped || target == TS_StandBy || target == TS_Unknown))) {
    task.DeleteInEngine();
  }
  // Deleting the engine task runs hooks and sinks that may have moved the
  // status on.
  CTaskBasic* basic = task.GetBasic();
  if (basic == nullptr || basic->GetStatusValue() != current) return;
  // An engine that stopped on its own leaves a started task started; a task
  // on its way to start or stop keeps waiting for that.
  if (!stopping && target == TS_Stopped) return;
  if ((waiting || stopping) && target == TS_Started) return;
  basic->SetStatus(target);
}

void PersistTransferCounters(CTask& task) {
  CTaskBasic* basic = task.GetBasic();
  if (basic == nullptr) return;
  const TaskMainData& data = task.GetMainData();
  // The lambda captures locals by reference, so it has to run before this function returns.
  PostTaskPropertyCommand(task.GetTaskMgr(), [&](CTaskPropertyCommandMaker& maker,
                                                 CTaskPropertyCommandMaker::CommandPtr& command) {
    return maker.MakeDataTransStatusCommand(basic->GetTaskId(), data.TotalReceiveSize, data.TotalReceiveValidSize,
                                            data.TotalSendSize, TaskElapsedSeconds(task), command);
  });
}

// A completely filled field may have no terminator, so the capacity is tested before each read:
// "ab" followed by 0 in four bytes gives length 2, "abcd" gives 4.
std::u16string EngineTextField(const char* field, size_t capacity) {
  size_t length = 0;
  while (length < capacity && field[length] != '\0') ++length;
  return tessary::Utf8ToWideString(field, length);
}

BOOL PostCreateTaskCommand(CTask& task, std::unique_ptr<CCreateTaskCommandBase> command) {
  QzGlobal::CCommandMgr* commandMgr = task.GetTaskMgr() != nullptr ? task.GetTaskMgr()->GetCommandMgr() : nullptr;
  if (commandMgr == nullptr || task.GetBasic() == nullptr) return FALSE;
  if (FAILED(command->Init(task))) return FALSE;
  // The command is passed on as its base class by reference; if ownership is still in `posted`
  // afterwards, the command is destroyed on return.
  std::unique_ptr<QzGlobal::CCommand> posted = std::move(command);
  return SUCCEEDED(commandMgr->ExecuteCommand(posted)) ? TRUE : FALSE;
}

}  // namespace QzTessary
