#pragma once

// The Emule type's creator for the task manager's create entries: a new
// download from an ed2k link, or one imported from an unfinished download,
// with the Emule download helper's configuration folder, registered with
// the task manager and not stored.
//
// Threads: owning thread only.

#include "taskmgr/CTaskTypeCreator.h"

namespace QzTessary {

class CTaskMgr;

class CEmuleTaskTypeCreator final : public CTaskTypeCreator {
 public:
  // `taskMgr` must outlive the creator.
  explicit CEmuleTaskTypeCreator(CTaskMgr& taskMgr) : taskMgr_(taskMgr) {}

  HRESULT CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) override;

 private:
  CTaskMgr& taskMgr_;
};

}  // namespace QzTessary
