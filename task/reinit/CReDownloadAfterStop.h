#pragma once

// ReDownload of a running task: the task is stopped first, and when its stop
// completes it is re-initialised (CTaskBasicReInitializeCommand) with the
// caller's start callback. A stop that fails goes to that callback instead.
//
// Threads: owning thread only.

#include <span>

#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/ITaskBasic.h"

namespace QzTessary {

class CTaskBasic;

class CReDownloadAfterStop : public tessary::platform::ObjectRoot, public ITaskBasicStopCallback {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // Stops `task` and re-initialises it once stopped. The stop's refusal
  // (a task still starting gives KRN_E_TASK_PENDING) is returned.
  static HRESULT StopThenReInitialize(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie);

  CReDownloadAfterStop(ITaskBasicStartCallback* callback, ULONG cookie) : callback_(callback), cookie_(cookie) {}

  HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) override;

 private:
  void Report(ITaskBasic* task, HRESULT result);

  // Immutable after construction.
  const tessary::platform::ComPtr<ITaskBasicStartCallback> callback_;
  const ULONG cookie_;
};

}  // namespace QzTessary
