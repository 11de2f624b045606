#pragma once

// The group type's creator for ITaskMgr::CreateGroupTask: a new group,
// registered with the task manager and not stored.
//
// Threads: owning thread only.

#include "taskmgr/CTaskTypeCreator.h"

namespace QzTessary {

class CTaskMgr;

class CGroupTaskTypeCreator final : public CTaskTypeCreator {
 public:
  explicit CGroupTaskTypeCreator(CTaskMgr& taskMgr) : taskMgr_(taskMgr) {}
  HRESULT CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) override;

 private:
  CTaskMgr& taskMgr_;
};

}  // namespace QzTessary
