#pragma once

// What the task manager needs of a task type that starts and re-downloads
// its tasks its own way (a group loads and drives its sub-tasks). A type
// without one uses the common start and re-initialise commands.
//
// Threads: owning thread only.

#include <cstdint>

#include "tessary/Unknown.h"

struct ITaskBasicStartCallback;

namespace QzTessary {

class CTaskBasic;

class CTaskTypeStarter {
 public:
  // The start dispatcher's body for the type (see CTaskBasic::StartTask).
  virtual HRESULT StartTask(CTaskBasic* task, BOOL force, ITaskBasicStartCallback* callback, ULONG cookie,
                            int32_t engineTaskId) = 0;
  // ITaskBasic::ReDownload's body for an idle task of the type.
  virtual HRESULT ReDownloadTask(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie) = 0;

 protected:
  ~CTaskTypeStarter() = default;
};

}  // namespace QzTessary
