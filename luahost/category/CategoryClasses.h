#pragma once

// The category-manager, category and category-view classes.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* CategoryMgrMethods();
const QZLRT_METHOD* CategoryMethods();
const QZLRT_METHOD* CategoryViewMethods();

}  // namespace tessary::luahost
