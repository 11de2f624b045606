#pragma once

// The BitTorrent faces of a task: the task's seed file, selection,
// trackers, seeding and display name; its extra's files, download orders and
// file tracking; its status detail's peers and resources; and one file of
// the task.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* BtTaskMethods();
const QZLRT_METHOD* BtTaskExtraMethods();
const QZLRT_METHOD* BtTaskStatusDetailMethods();
const QZLRT_METHOD* BtFileMethods();

}  // namespace tessary::luahost
