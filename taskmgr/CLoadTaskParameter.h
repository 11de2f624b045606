#pragma once

// One load statement over the tasks of one type that need the same step,
// with those tasks (marked while they are loaded). At delivery the rows and
// the tasks move on together to the level-load job.
//
// Threads: made and delivered on the owning thread; run on the storage
// worker.

#include <memory>

#include "foundation/storage/StorageStatementParameter.h"
#include "taskmgr/CLoadStatements.h"
#include "taskmgr/CLoadTaskList.h"

namespace QzTessary {

class CLoadTaskParameter final : public QzGlobal::CStorageStatementParameter {
 public:
  CLoadTaskParameter(LoadKind kind, LoadStep step, std::unique_ptr<CLoadTaskList> tasks)
      : kind_(kind), step_(step), tasks_(std::move(tasks)) {
    tasks_->SelectStatement(LoadStatementsOf(kind, step), *this);
  }

  LoadKind GetKind() const { return kind_; }
  LoadStep GetStep() const { return step_; }
  std::unique_ptr<CLoadTaskList> TakeTasks() { return std::move(tasks_); }

 private:
  const LoadKind kind_;
  const LoadStep step_;
  std::unique_ptr<CLoadTaskList> tasks_;
};

}  // namespace QzTessary
