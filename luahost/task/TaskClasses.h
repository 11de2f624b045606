#pragma once

// The task classes as far as they are built: the basic task's identity,
// status, start, stop and load; the main object's commit, name, save path and
// status detail; the status detail's sizes and speeds. The other methods of
// these classes join their tables in order.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods TaskBasicMethods();
LuaClassMethods TaskMethods();
LuaClassMethods TaskStatusDetailMethods();
LuaClassMethods P2spTaskMethods();
LuaClassMethods MagnetTaskMethods();
LuaClassMethods P2spTaskStatusDetailMethods();

}  // namespace tessary::luahost
