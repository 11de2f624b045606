#pragma once

// The ed2k faces of a task: its link (as text and parsed), reference URL and
// content ids; its extra's statistics URL, file operator and part-hash
// check; its status detail's peers; and a parsed ed2k file link.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* EmuleTaskMethods();
const QZLRT_METHOD* EmuleTaskExtraMethods();
const QZLRT_METHOD* EmuleTaskStatusDetailMethods();
const QZLRT_METHOD* Ed2kUrlInfoMethods();

}  // namespace tessary::luahost
