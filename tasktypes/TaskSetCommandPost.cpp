#include "tasktypes/TaskSetCommandPost.h"

#include "platform/log/DiagnosticLog.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/PostSetCommand.h"

namespace QzTessary {

void PostTaskCommand(CTask& task, HRESULT made, std::unique_ptr<QzGlobal::CCommand> command) {
  if (FAILED(made) || !command) {
    tessary::platform::LogCause("a task's change could not be made into a command: it stays unsaved");
    return;
  }
  CTaskMgr* taskMgr = task.GetTaskMgr();
  // A change merged into one already queued is on its way like any other.
  PostSetCommand(taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr, std::move(command));
}

}  // namespace QzTessary
