#pragma once

// The enumerator classes: Next, Skip, Reset and Clone over a counted
// enumerator of tasks (categories and views join with their enumerators).
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* EnumTaskMethods();

}  // namespace tessary::luahost
