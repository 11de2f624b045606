#pragma once

// The VIP task-map face: the creator global object, which hands out one
// manager per module name, the manager class and the record class.
//
// Threads: the owning thread.

#include <cstdint>

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

// The creator's getter: the process-wide creator, made on first use.
void* VipTaskMgrCreatorGetter(intptr_t unused);

LuaClassMethods VipTaskMgrCreatorMethods();
LuaClassMethods VipTaskMgrMethods();
LuaClassMethods AccelerateTaskMapMethods();

}  // namespace tessary::luahost
