#pragma once

// The cached sub-tasks of a group task, in ascending id. Walks every cached
// task: O(number of cached tasks). Owning thread.

#include <vector>

namespace QzTessary {

class CTaskBasic;
class CTaskMgr;

std::vector<CTaskBasic*> CollectSubTasks(CTaskMgr& taskMgr, const CTaskBasic* group);

}  // namespace QzTessary
