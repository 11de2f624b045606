/*
 * Hands a new task's create command over, checking the managers and the record before Init runs.
 */
#include "tasktypes/PostCreateCommand.h"

#include "foundation/command/CommandMgr.h"
#include "task/CTask.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

BOOL PostCreateCommand(CTask& task, std::unique_ptr<CCreateTaskCommandBase> command) {
  QzGlobal::CCommandMgr* commandMgr = task.GetTaskMgr() != nullptr ? task.GetTaskMgr()->GetCommandMgr() : nullptr;
  if (commandMgr == nullptr || task.GetBasic() == nullptr || FAILED(command->Init(task))) return FALSE;
  // Ownership moves to the base class pointer that ExecuteCommand is given; whatever it leaves
  // there is freed on return.
  std::unique_ptr<QzGlobal::CCommand> posted = std::move(command);
  return SUCCEEDED(commandMgr->ExecuteCommand(posted)) ? TRUE : FALSE;
}

}  // namespace QzTessary
