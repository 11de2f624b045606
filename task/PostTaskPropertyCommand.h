#pragma once

// Posts one set-task-property command made by `make` through the task
// manager's maker and command manager. A change that cannot be saved keeps
// its value in memory; its cause goes to the diagnostic sink. S_OK, or the
// failure of making or posting.
//
// Threads: owning thread only.

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskPropertyCommandMaker.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

template <class Make>
HRESULT PostTaskPropertyCommand(CTaskMgr* taskMgr, Make make) {
  CTaskPropertyCommandMaker* maker = taskMgr != nullptr ? taskMgr->GetPropertyCommandMaker() : nullptr;
  QzGlobal::CCommandMgr* commandMgr = taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr;
  if (maker == nullptr || commandMgr == nullptr) {
    tessary::platform::LogCause("no command maker or command manager: a task change stays unsaved");
    return E_FAIL;
  }
  CTaskPropertyCommandMaker::CommandPtr command;
  HRESULT result = make(*maker, command);
  if (FAILED(result) || !command) {
    tessary::platform::LogCause("a set-task-property command could not be made: a task change stays unsaved");
    return FAILED(result) ? result : E_FAIL;
  }
  result = commandMgr->ExecuteCommand(command);
  if (FAILED(result)) tessary::platform::LogCause("a set-task-property command was refused: a task change stays unsaved");
  return result;
}

}  // namespace QzTessary
