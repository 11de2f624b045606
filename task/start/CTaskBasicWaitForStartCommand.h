#pragma once

// Waits until the engine has really started a task, then tells the start's
// caller: S_OK started, KRN_E_TASK_WAITING back in the queue,
// KRN_E_TASK_COMPLETED succeeded or seeding, E_FAIL failed, S_FALSE any other
// status, a failing engine start result as it is, and KRN_E_TIMEOUT when the
// task is still start-pending after 30000 ms.
//
// A start the engine never confirms must not stay start-pending: a
// start-pending task refuses both a new start's engine half and a stop. At
// the deadline the engine task, if any, is stopped and the task goes to
// TS_Stopped, from where the user may start it again.
//
// Threads: owning thread only.

#include "task/ITaskBasic.h"
#include "task/start/TaskStatusPollCommandT.h"

namespace QzTessary {

inline constexpr GUID TASK_BASIC_WAIT_FOR_START_COMMAND_GUID =
    tessary::platform::MakeGuid("{EA21863B-6164-4934-A0E4-31965E0A7181}");

class CTaskBasicWaitForStartCommand final
    : public CTaskStatusPollCommandT<TASK_BASIC_WAIT_FOR_START_COMMAND_GUID, ITaskBasicStartCallback> {
 public:
  // E_INVALIDARG for a null task. 0: the task is start-pending and the
  // command must be posted. 1: the outcome was known at once and the callback
  // has heard it.
  HRESULT Initialize(CTaskBasic* task, HRESULT engineStartResult);

 protected:
  HRESULT Outcome(uint32_t status) override;
  void OnTimedOut() override;

 private:
  // Owning thread only.
  HRESULT engineStartResult_ = S_OK;
};

}  // namespace QzTessary
