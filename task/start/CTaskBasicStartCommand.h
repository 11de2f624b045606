#pragma once

// Starts a task that is not a group: checks its state,
// applies the running limit (or sends the task to TS_StartWaiting), sets
// TS_StartPending, starts it in the engine through the main object and hands
// the rest to the wait-for-start command, which reports to the caller.
//
// Every start that is accepted reports exactly once through the callback;
// a start refused at once (a null task, pre-download mode, a stop or a
// destruction under way) only returns its code.
//
// Only a task whose full object is loaded can reach the engine here; a task
// below that level is sent back to the queue (TS_StartWaiting,
// KRN_E_TASK_WAITING) until a level load brings it up.
//
// The handed-over engine task slot: the main object adopts an engine task
// passed in it and resets it; one still left when the command goes is
// deleted in the engine, so that no engine task is orphaned.
//
// Threads: owning thread only.

#include <cstdint>

#include "platform/com/ComPtr.h"
#include "task/CTask.h"
#include "task/ITaskBasic.h"

namespace QzTessary {

class CTaskBasic;

class CTaskBasicStartCommand {
 public:
  // A callback object without ITaskBasicStartCallback leaves the start
  // without callback.
  CTaskBasicStartCommand(ITaskBasicStartCallback* callback, ULONG cookie);
  CTaskBasicStartCommand(const CTaskBasicStartCommand&) = delete;
  CTaskBasicStartCommand& operator=(const CTaskBasicStartCommand&) = delete;
  ~CTaskBasicStartCommand();

  // E_POINTER for a null task; KRN_E_TASK_PREDOWNLOADING, KRN_E_TASK_PENDING
  // (stop pending, or waiting with an engine task) and KRN_E_INVALID_STATE
  // (under destruction) refuse without callback. 1: the start was decided
  // and the callback heard it or will hear it from the posted wait.
  HRESULT Initialize(CTaskBasic* task, int32_t engineTaskId, BOOL force);

 private:
  // The task must wait for a free running slot.
  bool MustWait(BOOL force) const;
  // TS_StartPending, the engine start, then the wait. Returns 1.
  HRESULT StartPending();
  // Hands the outcome to a wait-for-start command; a wait that cannot be
  // made or posted reports its failure here, and a task it would have
  // waited for goes to TS_Stopped rather than stay start-pending.
  void StartWait(HRESULT engineStartResult);
  void Report(HRESULT result);

  // Owning thread only.
  tessary::platform::ComPtr<ITaskBasicStartCallback> callback_;
  const ULONG cookie_;
  tessary::platform::ComPtr<CTaskBasic> task_;
  int32_t engineHandle_ = CTask::kNoEngineTask;
};

}  // namespace QzTessary
