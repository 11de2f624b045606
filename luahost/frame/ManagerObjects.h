#pragma once

// Pushes the cached holders of the kernel and its two managers as script
// objects: every event and completion whose source is one of them hands the
// script the same holder again. A manager whose holder does not exist yet
// is pushed as nil.
//
// Threads: the owning thread.

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

void PushKernelObject(lua_State* L);
void PushTaskMgrObject(lua_State* L);
void PushCategoryMgrObject(lua_State* L);

}  // namespace tessary::luahost
