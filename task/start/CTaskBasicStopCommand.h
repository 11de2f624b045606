#pragma once

// Stops a task: decides at once whether there is anything to stop, and when
// there is, sets TS_StopPending, asks the engine to stop and waits until the
// engine poll moves the task on. The callback hears S_OK for stopped,
// succeeded or failed, S_FALSE for any other status the task left to, and
// KRN_E_TIMEOUT when it is still stop-pending after 30000 ms (the status then
// stays TS_StopPending).
//
// A seeding BitTorrent task is stopped by stopping its upload (it then
// counts as succeeded); group tasks are stopped their own way by their type
// (the sub-tasks stopped); until that type exists every other task is
// stopped through its engine task.
//
// Threads: owning thread only.

#include "task/ITaskBasic.h"
#include "task/start/TaskStatusPollCommandT.h"

namespace QzTessary {

inline constexpr GUID TASK_BASIC_STOP_COMMAND_GUID =
    tessary::platform::MakeGuid("{9D5403F7-6F52-4F04-8A46-2DA62C652B51}");

class CTaskBasicStopCommand final
    : public CTaskStatusPollCommandT<TASK_BASIC_STOP_COMMAND_GUID, ITaskBasicStopCallback> {
 public:
  // E_INVALIDARG for a null task; KRN_E_TASK_PENDING while a start is
  // pending (nothing changes). 0: the command must be posted to wait. 1:
  // nothing (more) to stop, and the callback has heard S_OK.
  HRESULT Initialize(CTaskBasic* task);

 protected:
  HRESULT Outcome(uint32_t status) override;
};

}  // namespace QzTessary
