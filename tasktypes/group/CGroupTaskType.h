#pragma once

// The group task type as the kernel holds it: its creator, row reader and
// starter, registered with the task manager for as long as this object
// lives.
//
// Threads: owning thread only.

#include "tasktypes/group/CGroupTaskRowReader.h"
#include "tasktypes/group/CGroupTaskStarter.h"
#include "tasktypes/group/CGroupTaskTypeCreator.h"

namespace QzTessary {

class CTaskMgr;

class CGroupTaskType {
 public:
  // `taskMgr` must outlive this object.
  explicit CGroupTaskType(CTaskMgr& taskMgr);
  ~CGroupTaskType();
  CGroupTaskType(const CGroupTaskType&) = delete;
  CGroupTaskType& operator=(const CGroupTaskType&) = delete;

 private:
  CTaskMgr& taskMgr_;
  CGroupTaskTypeCreator creator_;
  CGroupTaskRowReader reader_;
  CGroupTaskStarter starter_;
};

}  // namespace QzTessary
