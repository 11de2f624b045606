#pragma once

// Whether a Lua environment's main state is still open. A host may close its
// Lua state while kernel objects that keep functions in that state's
// registry live on (an event sink the kernel still holds); those must then
// neither call nor unreference anything in it. The flag is set down by a
// finalizer kept in the state's registry, which lua_close runs.
//
// Threads: the owning thread (the one that runs the state).

#include <memory>

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

// The flag of `mainState`, the same one for every call on one state: true
// until the state is closed.
std::shared_ptr<const bool> WatchLuaState(lua_State* mainState);

}  // namespace tessary::luahost
