/*
 * Carries an engine answer into a task in separate steps that the task types call. The engine
 * state is first mapped to a status, which the transition then weighs against the status the
 * answer began with. Nothing is kept here between answers: the last reported file name belongs to
 * the caller.
 */
#include "tasktypes/SingleFileEngineAnswer.h"

#include "foundation/util/TextConversion.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/PostTaskPropertyCommand.h"
#include "task/TaskStatus.h"

namespace QzTessary {

// A late answer that finds the engine task gone or the download already succeeded is turned away
// here.
bool IsEngineAnswerWanted(CTask& task) {
  CTaskBasic* basic = task.GetBasic();
  return task.GetTaskMgr() != nullptr && basic != nullptr && task.HasEngineTask() &&
         basic->GetStatusValue() != TS_Succeeded;
}

// The status changes last, so that code which sees TS_Failed finds the engine delete already
// called and, if the task has an extra, the failure code stored.
void FailOnRefusedEngineQuery(CTask& task, int result) {
  if (CTaskExtra* extra = task.GetExtra()) {
    extra->SetFailureErrorCode(result == kEngineResultGone ? kFailureEngineGone : kFailureQueryRefused);
  }
  task.DeleteInEngine();
  if (CTaskBasic* basic = task.GetBasic()) basic->SetStatus(TS_Failed);
}

// On false newStatus is left unwritten, so the caller must not read it. A task without an extra
// counts as not forbidden.
bool MapEngineStateToStatus(CTask& task, uint32_t state, uint32_t& newStatus, bool& forbiddenFailure) {
  CTaskExtra* extra = task.GetExtra();
  const bool forbidden = extra != nullptr && extra->IsForbiddenFlagSet();
  forbiddenFailure = false;
  switch (state) {
    case kEngineStateCreated:
    case 1:
    case 2:
      return false;
    case kEngineStateConnecting:
    case kEngineStateDownloading:
    case kEngineStateRetrying:
    case kEngineStateSeeding:
      newStatus = TS_Started;
      // The forbidden task still maps to TS_Started for this answer. Once a later answer says
      // stopped or finished, it maps to TS_Failed if the flag is still set.
      if (forbidden) {
        task.SetStopReason(TSR_Forbidden);
        task.StopInEngine();
      }
      return true;
    case kEngineStateStopped:
    case kEngineStateFinished:
      forbiddenFailure = forbidden;
      newStatus = forbidden ? TS_Failed : (state == kEngineStateStopped ? TS_Stopped : TS_Succeeded);
      return true;
    case kEngineStateFailed:
      newStatus = TS_Failed;
      return true;
    default:
      // A state this kernel does not know says nothing about the download:
      // a running task keeps its status and its engine task.
      return false;
  }
}

void ApplyEngineStatusTransition(CTask& task, uint32_t current, uint32_t newStatus) {
  const bool waiting = current == TS_StartWaiting;
  const bool stopping = current == TS_StopPending;
  if (waiting && newStatus == TS_Stopped) {
    // A task queued to start again: its engine run is over, the queue stays.
    task.DeleteInEngine();
    // From here newStatus equals `current`, so the task is set to waiting again and the TS_Stopped
    // test below does not apply.
    newStatus = TS_StartWaiting;
  } else if (newStatus == TS_Succeeded || newStatus == TS_Failed || (stopping && newStatus == TS_Stopped)) {
    task.DeleteInEngine();
  }
  CTaskBasic* basic = task.GetBasic();
  // The record is read after the delete, not before, so that a status changed during that call is
  // noticed and wins.
  if (basic == nullptr || basic->GetStatusValue() != current) return;
  // A started task keeps its engine task as well here, because the branch above deletes on
  // TS_Stopped just for a waiting or stopping task.
  if (!stopping && newStatus == TS_Stopped) return;
  if ((waiting || stopping) && newStatus == TS_Started) return;
  basic->SetStatus(newStatus);
}

// A name that fills the whole field has no terminator, so the field's size ends the scan.
std::u16string EngineNameField(const char (&field)[kQZTaskInfoNameBytes]) {
  size_t length = 0;
  while (length < sizeof(field) && field[length] != '\0') ++length;
  return tessary::Utf8ToWideString(field, length);
}

void TakeEngineFileName(CTask& task, const std::u16string& name, std::u16string& lastReported) {
  if (name.empty() || name == lastReported) return;
  // Remembered before the safety test, so that an unsafe name repeated in answer after answer is
  // logged once.
  lastReported = name;
  if (tessary::platform::IsSafeEntryName(name)) {
    task.SetName(name);
  } else {
    tessary::platform::LogCause("the engine reported a file name that is not a safe file name: the task keeps its name");
  }
}

void PersistTransferCounters(CTask& task) {
  CTaskBasic* basic = task.GetBasic();
  if (basic == nullptr) return;
  const TaskMainData& data = task.GetMainData();
  PostTaskPropertyCommand(task.GetTaskMgr(), [&](CTaskPropertyCommandMaker& maker,
                                                 CTaskPropertyCommandMaker::CommandPtr& command) {
    return maker.MakeDataTransStatusCommand(basic->GetTaskId(), data.TotalReceiveSize, data.TotalReceiveValidSize,
                                            data.TotalSendSize, TaskElapsedSeconds(task), command);
  });
}

}  // namespace QzTessary
