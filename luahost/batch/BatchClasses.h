#pragma once

// The batch file operator class (a list of file copies or moves run with
// progress and error handlers) and the task property list class.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods BatchFileAsyncOperatorMethods();
LuaClassMethods TaskPropertyListMethods();

}  // namespace tessary::luahost
