#pragma once

// The importer of a partly downloaded ed2k file and its result.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* EmuleTaskImporterMethods();
const QZLRT_METHOD* EmuleTaskImporterResultMethods();

}  // namespace tessary::luahost
