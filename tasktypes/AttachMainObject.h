#pragma once

// CreateAndAttach of a task type: `made`, a new main object, becomes the
// main object of `basic` as a task of `type`, record and main linked both
// ways, belonging to `taskMgr` and not pinned. Used when a task is built and
// by the level loads.
//
// Threads: owning thread only.

#include <cstdint>

#include "platform/com/ComPtr.h"
#include "task/CTaskBasic.h"

namespace QzTessary {

class CTaskMgr;

template <class Task>
HRESULT AttachMainObject(CTaskBasic& basic, CTaskMgr* taskMgr, uint32_t type, Task* made,
                         tessary::platform::ComPtr<Task>& task) {
  basic.SetTypeField(type);
  basic.SetMain(made);
  // Held here before the task manager is known, so that this reference
  // neither pins the task nor registers it.
  task = made;
  made->SetTaskMgr(taskMgr);
  return S_OK;
}

}  // namespace QzTessary
