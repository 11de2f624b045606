#pragma once

// The registration of the kernel's Lua classes with a host runtime's
// environment, in the order scripts rely on (a child may come before its
// parent; the runtime resolves parents by name).
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

void RegisterLuaClasses(QZLRT_ENV* env);

}  // namespace tessary::luahost
