#pragma once

// The P2sp type's creator for the task manager's create entries: a new,
// pre-download, imported or already completed download, registered with the
// task manager and not stored.
//
// Threads: owning thread only.

#include "taskmgr/CTaskTypeCreator.h"
#include "tasktypes/p2sp/P2spTaskHooks.h"

namespace QzTessary {

class CTaskMgr;

class CP2spTaskTypeCreator final : public CTaskTypeCreator {
 public:
  // Both must outlive the creator.
  CP2spTaskTypeCreator(CTaskMgr& taskMgr, const P2spTaskHooks& hooks) : taskMgr_(taskMgr), hooks_(hooks) {}

  HRESULT CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) override;

 private:
  CTaskMgr& taskMgr_;
  const P2spTaskHooks& hooks_;
};

}  // namespace QzTessary
