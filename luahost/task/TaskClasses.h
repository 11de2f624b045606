#pragma once

// The task classes as far as they are built: the basic task's identity,
// status, start, stop and load; the main object's commit, name, save path and
// status detail; the status detail's sizes and speeds. The other methods of
// these classes join their tables in order.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* TaskBasicMethods();
const QZLRT_METHOD* TaskMethods();
const QZLRT_METHOD* TaskStatusDetailMethods();
const QZLRT_METHOD* P2spTaskMethods();
const QZLRT_METHOD* MagnetTaskMethods();
const QZLRT_METHOD* P2spTaskStatusDetailMethods();

}  // namespace tessary::luahost
