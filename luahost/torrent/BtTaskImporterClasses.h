#pragma once

// The importer of a partly downloaded BitTorrent file and its result, which
// the task manager's CreateImportedBtTask takes.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* BtTaskImporterMethods();
const QZLRT_METHOD* BtTaskImporterResultMethods();

}  // namespace tessary::luahost
