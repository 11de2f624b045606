#pragma once

// The ed2k faces of a task: its link (as text and parsed), reference URL and
// content ids; its extra's statistics URL, file operator and part-hash
// check; its status detail's peers; and a parsed ed2k file link.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods EmuleTaskMethods();
LuaClassMethods EmuleTaskExtraMethods();
LuaClassMethods EmuleTaskStatusDetailMethods();
LuaClassMethods Ed2kUrlInfoMethods();

}  // namespace tessary::luahost
