#pragma once

// The importer of a partly downloaded ed2k file and its result.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods EmuleTaskImporterMethods();
LuaClassMethods EmuleTaskImporterResultMethods();

}  // namespace tessary::luahost
