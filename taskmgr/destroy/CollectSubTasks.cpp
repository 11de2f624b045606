/*
 * Picks a group's sub-tasks out of the task cache by comparing owner pointers, not ids, and
 * returns raw pointers that take no reference on the tasks.
 */
#include "taskmgr/destroy/CollectSubTasks.h"

#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

std::vector<CTaskBasic*> CollectSubTasks(CTaskMgr& taskMgr, const CTaskBasic* group) {
  std::vector<CTaskBasic*> subTasks;
  taskMgr.GetTaskCache().ForEachTask([&](CTaskCacheItem& item) {
    auto* task = dynamic_cast<CTaskBasic*>(&item);
    if (task != nullptr && task->GetOwnerGroupTask() == group) subTasks.push_back(task);
  });
  CTaskCache::SortById(subTasks);
  return subTasks;
}

}  // namespace QzTessary
