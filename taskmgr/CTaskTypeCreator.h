#pragma once

// What the task manager needs of a task type to create its tasks in memory.
// Each task type registers one creator with the task manager; an entry whose
// type has none fails with E_NOTIMPL.
//
// Threads: owning thread only.

#include "taskmgr/TaskCreateRequest.h"
#include "tessary/Unknown.h"

namespace QzTessary {

class CTaskBasic;

class CTaskTypeCreator {
 public:
  // Builds the task's record, main object, full object and status detail,
  // allocates its id, sets it StandBy and registers it with the task
  // manager; nothing is stored. On success `mainObject` receives the main
  // object's COM identity with one reference and `basic` the record (held
  // by the task cache). A failure leaves both null.
  virtual HRESULT CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) = 0;

 protected:
  ~CTaskTypeCreator() = default;
};

}  // namespace QzTessary
