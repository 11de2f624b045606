#include "tasktypes/TaskSetCommandPost.h"

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

void PostTaskCommand(CTask& task, HRESULT made, std::unique_ptr<QzGlobal::CCommand> command) {
  CTaskMgr* taskMgr = task.GetTaskMgr();
  QzGlobal::CCommandMgr* commandMgr = taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr;
  if (commandMgr == nullptr || FAILED(made) || !command) {
    tessary::platform::LogCause("a task's change could not be made into a command: it stays unsaved");
    return;
  }
  if (FAILED(commandMgr->ExecuteCommand(command))) {
    tessary::platform::LogCause("a task's change was refused by the command manager: it stays unsaved");
  }
}

}  // namespace QzTessary
