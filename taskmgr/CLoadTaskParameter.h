#pragma once

// One load statement over the tasks of one type that need the same step
// (their task rows, or the rows they own), with those tasks (marked while
// they are loaded). At delivery the rows and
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
  CLoadTaskParameter(uint32_t type, LoadKind kind, LoadStep step, std::unique_ptr<CLoadTaskList> tasks)
      : type_(type), kind_(kind), step_(step), tasks_(std::move(tasks)) {
    tasks_->SelectStatement(LoadStatementsOf(kind, step), *this);
  }

  uint32_t GetType() const { return type_; }
  LoadKind GetKind() const { return kind_; }
  LoadStep GetStep() const { return step_; }
  std::unique_ptr<CLoadTaskList> TakeTasks() { return std::move(tasks_); }

 private:
  const uint32_t type_;
  const LoadKind kind_;
  const LoadStep step_;
  std::unique_ptr<CLoadTaskList> tasks_;
};

}  // namespace QzTessary
