#pragma once

// The category-manager, category and category-view classes.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods CategoryMgrMethods();
LuaClassMethods CategoryMethods();
LuaClassMethods CategoryViewMethods();

}  // namespace tessary::luahost
