#include "taskmgr/CRunningTaskLimit.h"

#include "task/CTaskBasic.h"
#include "taskmgr/CTaskCache.h"

namespace QzTessary {

uint32_t CRunningTaskLimit::CountScheduledTasks(const CTaskCache& cache) {
  uint32_t count = 0;
  cache.ForEachMayHoldRunningSlot([&count](CTaskCacheItem& item) {
    const auto* task = dynamic_cast<const CTaskBasic*>(&item);
    if (task == nullptr || task->IsSubTask() || (task->GetFlags() & CTaskBasic::kFreeFromSchedule) != 0) return;
    // The cache visits only statuses that may hold a slot; a waiting task
    // holds one only while it keeps its engine task.
    if (task->GetStatusValue() != TS_StartWaiting || task->IsWaitingWithEngineTask()) ++count;
  });
  return count;
}

}  // namespace QzTessary
