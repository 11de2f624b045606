#pragma once

// The P2sp task type as the kernel holds it: its hooks, creator and row
// reader, registered with the task manager for as long as this object lives.
//
// Threads: owning thread only.

#include "tasktypes/p2sp/CP2spTaskRowReader.h"
#include "tasktypes/p2sp/CP2spTaskTypeCreator.h"
#include "tasktypes/p2sp/P2spTaskHooks.h"

namespace QzTessary {

class CTaskMgr;

class CP2spTaskType {
 public:
  // `taskMgr` must outlive this object.
  explicit CP2spTaskType(CTaskMgr& taskMgr);
  ~CP2spTaskType();
  CP2spTaskType(const CP2spTaskType&) = delete;
  CP2spTaskType& operator=(const CP2spTaskType&) = delete;

  const P2spTaskHooks& GetHooks() const { return hooks_; }

 private:
  CTaskMgr& taskMgr_;
  // Immutable after construction; the creator and reader refer to it.
  P2spTaskHooks hooks_;
  CP2spTaskTypeCreator creator_;
  CP2spTaskRowReader reader_;
};

}  // namespace QzTessary
