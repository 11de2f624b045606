#pragma once

// Starts a task that is not a group: checks its state, applies the running
// limit (a top-level task its schedule's, see RunningSlotsAtStart; a
// sub-task its group's DownloadingSubTaskCount) or sends the task to
// TS_StartWaiting, sets TS_StartPending, brings the task to its full level
// when it is below it (a task restored at start-up is at the basic level),
// starts it in the engine through the main object and hands the rest to the
// wait-for-start command, which reports to the caller.
//
// Every start that is accepted reports exactly once through the callback;
// a start refused at once (a null task, pre-download mode, a stop or a
// destruction under way) only returns its code.
//
// A start that must load first goes on when the level load completes: a
// task still start-pending and now at the full level starts in the engine;
// one the load could not raise goes back to the queue (KRN_E_TASK_WAITING);
// a failed load sends it back with the failure; one stopped or changed
// meanwhile reports what it became.
//
// The handed-over engine task slot: the main object adopts an engine task
// passed in it and resets it; one still left when the command goes is
// deleted in the engine, so that no engine task is orphaned.
//
// Threads: owning thread only.

#include <cstdint>
#include <memory>

#include "platform/com/ComPtr.h"
#include "task/CTask.h"
#include "task/ITaskBasic.h"

namespace QzTessary {

class CTaskBasic;

class CTaskBasicStartCommand {
 public:
  // The start dispatcher's body for every type without a starter of its
  // own. E_POINTER for a null task; KRN_E_TASK_PREDOWNLOADING,
  // KRN_E_TASK_PENDING (stop pending, or waiting with an engine task),
  // KRN_E_INVALID_STATE (under destruction) and E_FAIL (a sub-task whose
  // group is not loaded) refuse without callback.
  // S_FALSE: the start was decided at once and the callback heard it or will
  // hear it from the posted wait. S_OK: the task is being loaded first.
  static HRESULT Start(CTaskBasic* task, BOOL force, ITaskBasicStartCallback* callback, ULONG cookie,
                       int32_t engineTaskId);

  // A callback object without ITaskBasicStartCallback leaves the start
  // without callback.
  CTaskBasicStartCommand(ITaskBasicStartCallback* callback, ULONG cookie);
  CTaskBasicStartCommand(const CTaskBasicStartCommand&) = delete;
  CTaskBasicStartCommand& operator=(const CTaskBasicStartCommand&) = delete;
  ~CTaskBasicStartCommand();

 private:
  // The codes of Start; 0: the task is start-pending below its full level.
  HRESULT Initialize(CTaskBasic* task, int32_t engineTaskId, BOOL force);
  // The running limit, of the task's schedule or of its group: S_OK it may
  // run, S_FALSE it must wait, E_FAIL a sub-task whose group is not loaded.
  HRESULT CheckRunningLimit(BOOL force) const;
  // The level load, then OnLoaded.
  static void LoadThenStart(const std::shared_ptr<CTaskBasicStartCommand>& command);
  void OnLoaded(HRESULT loaded);
  // The engine start of a start-pending task at its full level, then the
  // wait.
  void StartLoaded();
  // Hands the outcome to a wait-for-start command; a wait that cannot be
  // made or posted reports its failure here, and a task it would have
  // waited for goes to TS_Stopped rather than stay start-pending.
  void StartWait(HRESULT engineStartResult);
  // Back to the queue, and the caller hears `result`.
  void Requeue(HRESULT result);
  void Report(HRESULT result);

  // Owning thread only.
  tessary::platform::ComPtr<ITaskBasicStartCallback> callback_;
  const ULONG cookie_;
  tessary::platform::ComPtr<CTaskBasic> task_;
  int32_t engineHandle_ = CTask::kNoEngineTask;
};

}  // namespace QzTessary
