#pragma once

// CTask::CreateStorageRecord of a task type: its create command `Cmd`,
// initialised from the task, posted through the task manager's command
// manager. TRUE when the command was accepted.
//
// Threads: owning thread only.

#include <memory>
#include <utility>

#include "foundation/command/CommandMgr.h"
#include "task/CTask.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

// `args` go to the command's constructor.
template <class Cmd, class Task, class... Args>
BOOL PostCreateTaskCommand(Task& task, Args&&... args) {
  CTask& common = task;
  CTaskMgr* taskMgr = common.GetTaskMgr();
  QzGlobal::CCommandMgr* commandMgr = taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr;
  if (commandMgr == nullptr || common.GetBasic() == nullptr) return FALSE;
  auto command = std::make_unique<Cmd>(std::forward<Args>(args)...);
  if (FAILED(command->Init(task))) return FALSE;
  std::unique_ptr<QzGlobal::CCommand> posted = std::move(command);
  return SUCCEEDED(commandMgr->ExecuteCommand(posted)) ? TRUE : FALSE;
}

}  // namespace QzTessary
