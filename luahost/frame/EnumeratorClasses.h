#pragma once

// The enumerator classes: Next, Skip, Reset and Clone over a counted
// enumerator of tasks, categories or category views.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* EnumTaskMethods();
const QZLRT_METHOD* EnumCategoryMethods();
const QZLRT_METHOD* EnumCategoryViewMethods();

}  // namespace tessary::luahost
