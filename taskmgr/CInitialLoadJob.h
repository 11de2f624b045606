#pragma once

// The owning-thread half of the start-up load: turns the rows of every
// stored top-level task (CStoredTaskBasicRows) into basic tasks, one row per
// step, so the sliced work runner keeps each message short however
// many tasks are stored. Each restored task is registered, handed to the
// category manager with its stored category id, announced (OnInitialized)
// and reported (ItemLoaded) in row order; Finish reports Complete and then
// ends the load in the task manager, which tells the category manager.
//
// Threads: owning thread only.

#include <cstddef>
#include <vector>

#include "platform/com/ComPtr.h"
#include "taskmgr/CSlicedWorkRunner.h"
#include "taskmgr/CStoredTaskBasicRows.h"
#include "taskmgr/ITaskMgrLoadInitiallyCallback.h"

namespace QzTessary {

class CTaskBasic;

class CTaskMgr;

class CInitialLoadJob final : public CSlicedWorkRunner::Work {
 public:
  using Rows = std::vector<StoredTaskBasicRow>;

  // `callback` may be null; `result` is what Complete reports.
  CInitialLoadJob(CTaskMgr* taskMgr, Rows rows, tessary::platform::ComPtr<ITaskMgrLoadInitiallyCallback> callback,
                  ULONG cookie, HRESULT result);

  bool Step() override;
  void Finish() override;

 private:
  void RestoreTask(const StoredTaskBasicRow& row);

  CTaskMgr* const taskMgr_;
  const Rows rows_;
  const tessary::platform::ComPtr<ITaskMgrLoadInitiallyCallback> callback_;
  const ULONG cookie_;
  const HRESULT result_;
  size_t next_ = 0;
};

// The stored basic columns of a task row (the start-up load's, a group's
// sub-task rows): type, status (one stored mid-transition counts as
// stopped, a seeding one as finished), recycle and background from the
// recycle time, UserRead and Playable.
void RestoreStoredBasicFields(CTaskBasic& task, uint32_t type, uint32_t status, int64_t recycleTime, bool userRead,
                              bool playable);

}  // namespace QzTessary
