/*
 * Ends the engine run where the target calls for it, then sets the target if the status is still
 * `current`. Unlike ApplyEngineStatusTransition, it also deletes the engine task for TS_Seeding
 * and holds its own reference on the task, so the caller need not.
 */
#include "tasktypes/EngineTargetStatus.h"

#include "platform/com/ComPtr.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/TaskStatus.h"

namespace QzTessary {

void ApplyEngineTargetStatus(CTask& task, uint32_t current, uint32_t target) {
  // Deleting the engine task may drop every other reference.
  tessary::platform::ComPtr<CTask> self(&task);
  const bool waiting = current == TS_StartWaiting;
  const bool stopping = current == TS_StopPending;
  if (waiting && target == TS_Stopped) {
    task.DeleteInEngine();
    return;
  }
  if (target == TS_Succeeded || target == TS_Failed || target == TS_Seeding ||
      ((waiting || stopping) && (target == TS_Stopped || target == TS_StandBy || target == TS_Unknown))) {
    task.DeleteInEngine();
  }
  CTaskBasic* basic = task.GetBasic();
  if (basic == nullptr || basic->GetStatusValue() != current) return;
  if (!stopping && target == TS_Stopped) return;
  if ((waiting || stopping) && target == TS_Started) return;
  basic->SetStatus(target);
}

}  // namespace QzTessary
