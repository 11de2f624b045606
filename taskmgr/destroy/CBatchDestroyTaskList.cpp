/*
 * Turns the caller's task array into the ordered list that one destroy command works through. Sort
 * splits off the groups, OnTaskLoaded adds each loaded group behind its sub-tasks, and OnComplete
 * moves the report into the command. Since the report is moved away, OnComplete can end the step
 * only once.
 */
#include "taskmgr/destroy/CBatchDestroyTaskList.h"

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/destroy/CTaskMgrBatchDestroyTaskCommand.h"
#include "taskmgr/destroy/CollectSubTasks.h"

namespace QzTessary {

CBatchDestroyTaskList::CBatchDestroyTaskList(CTaskMgr* taskMgr, ETaskFileDeleteOperation operation,
                                             CBatchDestroyReport report)
    : taskMgr_(taskMgr), operation_(operation), report_(std::move(report)) {}

std::vector<CTaskBasic*> CBatchDestroyTaskList::Sort(std::span<CTaskBasic* const> tasks) {
  std::vector<CTaskBasic*> groups;
  for (CTaskBasic* task : tasks) {
    if (task == nullptr) continue;
    if (task->GetTypeField() == TT_Group) {
      groups.push_back(task);
      groups_.emplace_back(task);
    } else {
      tasks_.emplace_back(task);
    }
  }
  return groups;
}

void CBatchDestroyTaskList::OnTaskLoaded(CTask* main) {
  CTaskBasic* group = main->GetBasic();
  // The command admits a group only when each sub-task is idle or already prepared, so the
  // sub-tasks must come first. Task 3 and group 7 with sub-tasks 5 and 6 give 3, 5, 6, 7.
  for (CTaskBasic* sub : CollectSubTasks(*taskMgr_, group)) tasks_.emplace_back(sub);
  tasks_.emplace_back(group);
}

void CBatchDestroyTaskList::OnComplete(HRESULT) {
  groups_.clear();
  if (tasks_.empty()) {
    report_.Complete(E_FAIL);
    return;
  }
  auto command = std::make_unique<CTaskMgrBatchDestroyTaskCommand>(std::move(report_));
  // On false, Init has already completed the batch through the moved report.
  if (!command->Init(taskMgr_, tasks_, operation_)) return;
  // Posted only when the manager took it; one nobody took still reports.
  QzGlobal::CCommandMgr* commandMgr = taskMgr_->GetCommandMgr();
  if (commandMgr != nullptr) commandMgr->ExecuteCommand(command);
  if (!command) return;
  tessary::platform::LogCause("batch destroy: the storage step could not be posted");
  command->OnNotPosted();
}

}  // namespace QzTessary
