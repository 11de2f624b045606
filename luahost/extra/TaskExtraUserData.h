#pragma once

// The user data of a task's extra as Lua values: a number or a text in, a
// number or a text out; other values are stored and read as empty.
//
// Threads: the owning thread.

#include "task/ITaskExtra.h"

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

// The last three arguments: owner GUID text, key, value. Pushes hr.
int SetTaskExtraUserData(lua_State* L, ITaskExtra* extra);
// The last two arguments: owner GUID text, key. Pushes hr and the value (nil when none).
int GetTaskExtraUserData(lua_State* L, ITaskExtra* extra);

}  // namespace tessary::luahost
