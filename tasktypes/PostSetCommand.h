#pragma once

// Posts a full object's set-task-property command to the command manager
// and says whether it will be written: S_OK when a processor took it or a
// queued command absorbed it; the refusal otherwise (E_FAIL when no processor takes it or
// there is no command manager), with the cause in the diagnostic log.
//
// Threads: owning thread only.

#include <memory>

#include "foundation/command/Command.h"
#include "tessary/WinTypes.h"

namespace QzGlobal {
class CCommandMgr;
}

namespace QzTessary {

HRESULT PostSetCommand(QzGlobal::CCommandMgr* commands, std::unique_ptr<QzGlobal::CCommand> command);

}  // namespace QzTessary
