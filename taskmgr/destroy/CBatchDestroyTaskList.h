#pragma once

// The first step of a batch destroy: the list of tasks to destroy, in
// destruction order: the tasks of the caller's array that are no group
// first, in array order, then each group right after its own sub-tasks.
// The groups are raised to the main level first, so that their sub-tasks
// are in memory; a group whose load fails is left out with its sub-tasks.
// Every task of the list is held counted until the destroy command has
// taken it up.
//
// As the load's reporter, OnComplete ends the step: an empty list
// completes the batch with E_FAIL, anything else goes to a
// CTaskMgrBatchDestroyTaskCommand.
//
// Threads: owning thread only.

#include <span>
#include <vector>

#include "platform/com/ComPtr.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CLoadReporter.h"
#include "taskmgr/destroy/CBatchDestroyReport.h"

namespace QzTessary {

class CTaskMgr;

class CBatchDestroyTaskList final : public CLoadReporter {
 public:
  CBatchDestroyTaskList(CTaskMgr* taskMgr, ETaskFileDeleteOperation operation, CBatchDestroyReport report);

  // Sorts the caller's tasks (null entries passed over) and answers the
  // groups to load.
  std::vector<CTaskBasic*> Sort(std::span<CTaskBasic* const> tasks);

  void OnTaskLoaded(CTask* main) override;
  void OnComplete(HRESULT result) override;

 private:
  CTaskMgr* const taskMgr_;
  const ETaskFileDeleteOperation operation_;
  CBatchDestroyReport report_;
  std::vector<tessary::platform::ComPtr<CTaskBasic>> tasks_;
  std::vector<tessary::platform::ComPtr<CTaskBasic>> groups_;
};

}  // namespace QzTessary
