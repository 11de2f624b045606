#pragma once
// The level of thread commands that run one thread each; it adds only its id.

#include "foundation/command/ThreadFreeCommand.h"

namespace QzGlobal {

using CSingleThreadFreeCommand = CCommandShimT<CThreadFreeCommand, SINGLE_THREAD_FREE_COMMAND_GUID>;

}  // namespace QzGlobal
