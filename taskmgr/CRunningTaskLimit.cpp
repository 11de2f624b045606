#include "taskmgr/CRunningTaskLimit.h"

#include "task/CTaskBasic.h"
#include "taskmgr/CTaskCache.h"

namespace QzTessary {

uint32_t CRunningTaskLimit::CountScheduledTasks(const CTaskCache& cache) {
  uint32_t count = 0;
  cache.ForEachMayHoldRunningSlot([&count](CTaskCacheItem& item) {
    const auto* task = dynamic_cast<const CTaskBasic*>(&item);
    if (task == nullptr || task->IsSubTask() || (task->GetFlags() & CTaskBasic::kFreeFromSchedule) != 0) return;
    const uint32_t status = task->GetStatusValue();
    if (status == TS_StartPending || status == TS_Started || status == TS_StopPending ||
        task->IsWaitingWithEngineTask()) {
      ++count;
    }
  });
  return count;
}

}  // namespace QzTessary
