#pragma once

// How a task type's main object writes one of its changes: the set command
// `Cmd` of the task with `values`, posted through the task manager's command
// manager. A command that cannot be made or is refused leaves the change
// unsaved, with the cause in the diagnostic sink.
//
// Threads: owning thread only.

#include <memory>

#include "foundation/command/Command.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

// Posts `command` (made with result `made`) for `task`.
void PostTaskCommand(CTask& task, HRESULT made, std::unique_ptr<QzGlobal::CCommand> command);

// Whether or not the task is stored: an update of a row that does not exist
// yet changes nothing, and the row's insert carries the value.
template <class Cmd, class... Values>
void PostTaskSetCommand(CTask& task, Values... values) {
  std::unique_ptr<Cmd> made;
  CTaskBasic* basic = task.GetBasic();
  HRESULT result = basic != nullptr ? Cmd::Create(made, basic->GetTaskId(), values...) : E_FAIL;
  PostTaskCommand(task, result, std::unique_ptr<QzGlobal::CCommand>(std::move(made)));
}

// Only for a stored task.
template <class Cmd, class... Values>
void PersistTaskSetCommand(CTask& task, Values... values) {
  if (task.IsPersistent()) PostTaskSetCommand<Cmd>(task, values...);
}

}  // namespace QzTessary
