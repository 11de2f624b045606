#pragma once

// The magnet task type as the kernel holds it: its creator and row reader,
// registered with the task manager for as long as this object lives. A task
// is made from a magnet link and a name; its torrent goes to the Bt
// download helper's magnet folder (the kernel module's folder until one is
// set); nothing is stored until it is committed.
//
// Threads: owning thread only.

#include "taskmgr/CTaskTypeCreator.h"
#include "tasktypes/magnet/CMagnetTaskRowReader.h"

namespace QzTessary {

class CTaskMgr;

class CMagnetTaskType final : public CTaskTypeCreator {
 public:
  // `taskMgr` must outlive this object.
  explicit CMagnetTaskType(CTaskMgr& taskMgr);
  ~CMagnetTaskType();
  CMagnetTaskType(const CMagnetTaskType&) = delete;
  CMagnetTaskType& operator=(const CMagnetTaskType&) = delete;

  HRESULT CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) override;

 private:
  CTaskMgr& taskMgr_;
  CMagnetTaskRowReader reader_;
};

}  // namespace QzTessary
