#pragma once

// How a group task starts and re-downloads. A start sets the group
// StartPending, loads it with its sub-tasks to the full level and then its
// chosen sub-tasks too; a group with nothing chosen is finished
// (KRN_E_TASK_COMPLETED); one over its schedule's running limit waits;
// otherwise its chosen sub-tasks start and a wait-for-start command reports
// the group's own start, which its recomputation decides. A re-download
// loads the group with its sub-tasks, re-initialises every sub-task (none
// of which starts by itself) and then the group, which starts again.
//
// Every accepted start reports exactly once through the callback.
//
// Threads: owning thread only.

#include "taskmgr/CTaskTypeStarter.h"

namespace QzTessary {

class CTaskMgr;

class CGroupTaskStarter final : public CTaskTypeStarter {
 public:
  explicit CGroupTaskStarter(CTaskMgr& taskMgr) : taskMgr_(taskMgr) {}

  HRESULT StartTask(CTaskBasic* task, BOOL force, ITaskBasicStartCallback* callback, ULONG cookie,
                    int32_t engineTaskId) override;
  HRESULT ReDownloadTask(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie) override;

 private:
  CTaskMgr& taskMgr_;
};

}  // namespace QzTessary
