#pragma once

// The batch file operator class (a list of file copies or moves run with
// progress and error handlers) and the task property list class.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* BatchFileAsyncOperatorMethods();
const QZLRT_METHOD* TaskPropertyListMethods();

}  // namespace tessary::luahost
