#pragma once

// The enumerator classes: Next, Skip, Reset and Clone over a counted
// enumerator of tasks, categories or category views.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods EnumTaskMethods();
LuaClassMethods EnumCategoryMethods();
LuaClassMethods EnumCategoryViewMethods();

}  // namespace tessary::luahost
