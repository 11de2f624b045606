#pragma once

// The BitTorrent task type as the kernel holds it: its creator and row
// reader, registered with the task manager for as long as this object lives. A task is made
// from a parsed torrent and a selection of its files; nothing is stored
// until it is committed.
//
// Threads: owning thread only.

#include "taskmgr/CTaskTypeCreator.h"
#include "tasktypes/bt/CBtTaskRowReader.h"

namespace QzTessary {

class CTaskMgr;

class CBtTaskType final : public CTaskTypeCreator {
 public:
  // `taskMgr` must outlive this object.
  explicit CBtTaskType(CTaskMgr& taskMgr);
  ~CBtTaskType();
  CBtTaskType(const CBtTaskType&) = delete;
  CBtTaskType& operator=(const CBtTaskType&) = delete;

  // A new task (BtCreateRequest) or one that continues an unfinished
  // download (BtImportRequest).
  HRESULT CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) override;

 private:
  CTaskMgr& taskMgr_;
  CBtTaskRowReader reader_;
};

}  // namespace QzTessary
