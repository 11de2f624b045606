#pragma once

// The importer of a partly downloaded BitTorrent file and its result, which
// the task manager's CreateImportedBtTask takes.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods BtTaskImporterMethods();
LuaClassMethods BtTaskImporterResultMethods();

}  // namespace tessary::luahost
