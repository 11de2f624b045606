#pragma once

// The caller's side of one batch destroy, handed from command to command
// along the chain: the callback with its source and cookie, and whether
// every destroyed task's files are gone so far.
//
// Threads: owning thread only.

#include "platform/com/ComPtr.h"
#include "taskmgr/ITaskMgr.h"
#include "taskmgr/ITaskMgrBatchDestroyTaskCallback.h"

namespace QzTessary {

class CBatchDestroyReport {
 public:
  CBatchDestroyReport() = default;
  // A callback that does not answer ITaskMgrBatchDestroyTaskCallback leaves
  // the batch without one; it still runs.
  CBatchDestroyReport(ITaskMgr* source, IUnknown* callback, ULONG cookie);

  // Code 1 clears the all-removed flag.
  void ItemDestroyed(ITaskBasic* task, HRESULT code);
  // S_OK when every file is gone, else S_FALSE.
  void CompleteWithFiles() { Complete(allRemoved_ ? S_OK : S_FALSE); }
  void Complete(HRESULT result);

 private:
  tessary::platform::ComPtr<ITaskMgr> source_;
  tessary::platform::ComPtr<ITaskMgrBatchDestroyTaskCallback> callback_;
  ULONG cookie_ = 0;
  bool allRemoved_ = true;
};

}  // namespace QzTessary
