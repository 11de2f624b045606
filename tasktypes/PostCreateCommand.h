#pragma once

// Posts a new task's create command (which stores its rows) to the task
// manager's command manager: TRUE when it was accepted; FALSE without a
// task manager or record, or when the command cannot be prepared (it is
// then freed).
//
// Threads: owning thread only.

#include <memory>

#include "taskmgr/CCreateTaskCommandBase.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

BOOL PostCreateCommand(CTask& task, std::unique_ptr<CCreateTaskCommandBase> command);

}  // namespace QzTessary
