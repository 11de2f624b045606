#pragma once

// The Emule task type as the kernel holds it: its creator and row reader,
// registered with the task manager for as long as this object lives.
//
// Threads: owning thread only.

#include "tasktypes/emule/CEmuleTaskRowReader.h"
#include "tasktypes/emule/CEmuleTaskTypeCreator.h"

namespace QzTessary {

class CTaskMgr;

class CEmuleTaskType {
 public:
  // `taskMgr` must outlive this object.
  explicit CEmuleTaskType(CTaskMgr& taskMgr);
  ~CEmuleTaskType();
  CEmuleTaskType(const CEmuleTaskType&) = delete;
  CEmuleTaskType& operator=(const CEmuleTaskType&) = delete;

 private:
  CTaskMgr& taskMgr_;
  CEmuleTaskTypeCreator creator_;
  CEmuleTaskRowReader reader_;
};

}  // namespace QzTessary
