#pragma once

// The BitTorrent faces of a task: the task's seed file, selection,
// trackers, seeding and display name; its extra's files, download orders and
// file tracking; its status detail's peers and resources; and one file of
// the task.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods BtTaskMethods();
LuaClassMethods BtTaskExtraMethods();
LuaClassMethods BtTaskStatusDetailMethods();
LuaClassMethods BtFileMethods();

}  // namespace tessary::luahost
