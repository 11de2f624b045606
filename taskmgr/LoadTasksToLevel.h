#pragma once

// Raises tasks to the main or full level with the task manager's level load,
// for the kernel's own use (a start that needs the full object, a group and
// its sub-tasks): `each` hears every task that reached the level, `done` the
// end, exactly once (also when the load cannot be posted, and at once when
// every task is already there).
//
// Threads: owning thread only; the callbacks run there.

#include <functional>
#include <vector>

#include "tessary/WinTypes.h"

namespace QzTessary {

class CTask;
class CTaskBasic;
class CTaskMgr;

void LoadTasksToLevel(CTaskMgr& taskMgr, const std::vector<CTaskBasic*>& tasks, bool full,
                      std::function<void(HRESULT)> done, std::function<void(CTask*)> each = {});

}  // namespace QzTessary
