#pragma once

// Makes the set command `Cmd` of one task and posts it to the task
// manager's command manager. A change that cannot be made into a command or
// is refused stays unsaved, and the cause goes to the diagnostic sink.
//
// Threads: owning thread only.

#include <memory>

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

template <class Cmd, class... Values>
void PostBtTaskCommand(CTaskMgr* taskMgr, uint64_t taskId, Values&&... values) {
  QzGlobal::CCommandMgr* commandMgr = taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr;
  std::unique_ptr<Cmd> made;
  if (commandMgr == nullptr || FAILED(Cmd::Create(made, taskId, std::forward<Values>(values)...)) || !made) {
    tessary::platform::LogCause("a Bt task's change could not be made into a command: it stays unsaved");
    return;
  }
  std::unique_ptr<QzGlobal::CCommand> command = std::move(made);
  if (FAILED(commandMgr->ExecuteCommand(command))) {
    tessary::platform::LogCause("a Bt task's change was refused by the command manager: it stays unsaved");
  }
}

}  // namespace QzTessary
