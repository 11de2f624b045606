#pragma once

// Posts one set-task-property command made by `make` through the task
// manager's command manager, for the task objects' setters. The cause of a
// failure goes to the diagnostic sink. S_OK, or the failure of the making or
// of the posting (E_FAIL when there is no maker or command manager).
//
// Threads: owning thread only.

#include <memory>

#include "foundation/command/Command.h"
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
  // E_PENDING: a queued command of the same kind took the new value over,
  // so the change is on its way to storage like any posted one.
  if (result == E_PENDING) return S_OK;
  if (FAILED(result)) tessary::platform::LogCause("a set-task-property command was refused: a task change stays unsaved");
  return result;
}

}  // namespace QzTessary
