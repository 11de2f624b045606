#pragma once

// Raises a group's sub-tasks to the main or full level with the task
// manager's level load, for the group's own use: `each` hears every task
// that reached the level, `done` the end, exactly once (also when the load
// cannot be posted).
//
// Threads: owning thread only; the callbacks run there.

#include <functional>
#include <vector>

#include "tessary/WinTypes.h"

namespace QzTessary {

class CTask;
class CTaskBasic;
class CTaskMgr;

void LoadSubTasks(CTaskMgr& taskMgr, const std::vector<CTaskBasic*>& tasks, bool full,
                  std::function<void(HRESULT)> done, std::function<void(CTask*)> each = {});

}  // namespace QzTessary
