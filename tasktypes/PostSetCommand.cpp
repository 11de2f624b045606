/*
 * Posts one command and folds the command manager's answers into two outcomes, on its way or
 * unsaved.
 */
#include "tasktypes/PostSetCommand.h"

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"

namespace QzTessary {

HRESULT PostSetCommand(QzGlobal::CCommandMgr* commands, std::unique_ptr<QzGlobal::CCommand> command) {
  if (commands == nullptr) {
    tessary::platform::LogCause("no command manager: a task change stays unsaved");
    return E_FAIL;
  }
  const HRESULT result = commands->ExecuteCommand(std::move(command));
  // E_PENDING is itself a failure code, so it must be tested before FAILED below.
  if (result == S_OK || result == E_PENDING) return S_OK;
  tessary::platform::LogCause("a set-task-property command was refused: a task change stays unsaved");
  return FAILED(result) ? result : E_FAIL;
}

}  // namespace QzTessary
