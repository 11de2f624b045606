/*
 * Hands the found tasks to a level load that owns the reporter, counts the reports made and turns
 * the outcome into one completion.
 */
#include "taskmgr/find/CFoundTaskReporter.h"

#include "task/CTask.h"
#include "task/ITask.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrLoadTaskCommand.h"

namespace QzTessary {

void CFoundTaskReporter::LoadAndReport(CTaskMgr* taskMgr, std::vector<ITaskBasic*> tasks,
                                       std::unique_ptr<CFoundTaskReporter> reporter) {
  if (tasks.empty()) {
    reporter->OnComplete(S_OK);
    return;
  }
  // Copied before the reporter moves into the load: when Init fails, this copy still tells the
  // caller.
  const Complete complete = reporter->complete_;
  auto load = std::make_unique<CTaskMgrLoadTaskCommand>(std::move(reporter));
  const HRESULT initialised = load->Init(taskMgr, tasks.data(), static_cast<ULONG>(tasks.size()), 0);
  if (initialised == S_FALSE) return;  // every task was at the main level and is reported
  if (FAILED(initialised)) {
    complete(initialised);
    return;
  }
  CTaskMgrLoadTaskCommand::Post(std::move(load));
}

void CFoundTaskReporter::OnTaskLoaded(CTask* main) {
  tessary::platform::ComPtr<ITask> task;
  main->GetTaskInterface(task.Out());
  // Adds reports, not tasks: a task matched by two requests adds 2, and one the find does not know
  // adds 0.
  reported_ += report_(main, task.Get());
}

void CFoundTaskReporter::OnComplete(HRESULT result) {
  complete_(FAILED(result) ? result : reported_ > 0 ? S_OK : S_FALSE);
}

}  // namespace QzTessary
