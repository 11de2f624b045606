#pragma once

// The runtime's entries, as the Lua host uses them: bound weakly, so that
// libtessary.so loads in a native client with no Lua runtime in the
// process; they resolve to the runtime that the host (lunaris, a test)
// brought in. Nothing of the Lua host runs without one.

#include "host/runtime/Lunaris.h"

#pragma weak QZLRT_RegisterClass
#pragma weak QZLRT_RegisterGlobalObj
#pragma weak QZLRT_PushQZObject
#pragma weak QZLRT_LuaCall
#pragma weak QZLRT_IsKindOf
#pragma weak QZLRT_MainState

namespace tessary::luahost {

// True when a host's runtime is in the process.
inline bool LunarisPresent() {
  return &QZLRT_RegisterClass != nullptr && &QZLRT_RegisterGlobalObj != nullptr && &QZLRT_PushQZObject != nullptr &&
         &QZLRT_LuaCall != nullptr && &QZLRT_IsKindOf != nullptr && &QZLRT_MainState != nullptr;
}

}  // namespace tessary::luahost
