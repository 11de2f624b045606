#pragma once

// A task's per-channel statistics: received sizes and speeds per download
// channel, the block items, the common channels' server and peer counts,
// and the tracked channels.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* TaskChannelInfoMethods();
const QZLRT_METHOD* TaskChannelDetailMethods();

}  // namespace tessary::luahost
