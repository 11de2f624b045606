#pragma once

// "Ombrel.Tessary.TaskMgr.Class": the listeners of the task manager's
// sinks, the creation of tasks of every type, the loads, the finds of
// tasks and files, the batch destroy, the enumeration of the cached tasks
// and the lookup by id.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods TaskMgrMethods();

}  // namespace tessary::luahost
