#pragma once

// The group task's face: its sub-tasks (insertion, positions, loading), the
// choice of sub-tasks to download and the group's settings; and the way
// back from a group's extra to the extra class.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods GroupTaskMethods();
LuaClassMethods GroupTaskExtraMethods();

}  // namespace tessary::luahost
