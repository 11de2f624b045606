#pragma once

// "Ombrel.Tessary.TaskMgr.Class" as far as it is built: the listeners of
// the task manager's sinks, P2sp task creation, the loads, the
// enumeration of the cached tasks and the lookup by id. Its other methods join the table in
// order.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* TaskMgrMethods();

}  // namespace tessary::luahost
