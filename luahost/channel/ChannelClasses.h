#pragma once

// A task's per-channel statistics: received sizes and speeds per download
// channel, the block items, the common channels' server and peer counts,
// and the tracked channels.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods TaskChannelInfoMethods();
LuaClassMethods TaskChannelDetailMethods();

}  // namespace tessary::luahost
