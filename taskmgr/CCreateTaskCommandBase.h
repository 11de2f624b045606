#pragma once

// The storage command that commits a new task: in one savepoint, its
// TaskBase row, the "MaxTaskId" counter when the task's counter part lies
// above the stored one (the counter never goes back, so a later start never
// hands out the counter part of a stored task again), then the rows of the
// task's type. Each task type derives its command and adds its rows.
//
// A failed commit is rolled back as a whole; the task is then no longer
// marked committed (so it is not taken for stored), the cause goes to the
// diagnostic sink, and the completion callback hears the failure.
//
// Threads: Init and the completion on the owning thread; the statements on
// the storage worker, which never reads the task.

#include <functional>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"

namespace QzTessary {

class CTask;
class CCreateTaskBaseParameter;

class CCreateTaskCommandBase : public QzGlobal::CSimpleStorageStatementSerialCommand {
 public:
  // Called once, on the owning thread, with the stored outcome.
  using StoredCallback = std::function<void(HRESULT)>;

  ~CCreateTaskCommandBase() override;

  // Copies the rows from `task` (kept alive until completion); a failure
  // leaves the command unfit to post. Merges with no other command.
  HRESULT Init(CTask& task, StoredCallback onStored = {});

 protected:
  // The type's values of the TaskBase row over its defaults.
  virtual void BindTypeColumns(CTask& task, CCreateTaskBaseParameter& taskBase) {
    (void)task;
    (void)taskBase;
  }
  // Appends the type's rows after TaskBase and the counter.
  virtual HRESULT AppendTypeRows(CTask& task) = 0;

  void OnComplete(HRESULT result) override;

 private:
  CTask* task_ = nullptr;  // counted
  StoredCallback onStored_;
};

// The level that gives a type's create command its class id.
template <GUID Guid>
using CCreateTaskCommandT = QzGlobal::CCommandShimT<CCreateTaskCommandBase, Guid>;

}  // namespace QzTessary
