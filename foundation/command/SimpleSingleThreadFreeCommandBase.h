#pragma once
// A thread command whose work is DoWork: its result comes back on the result
// channel and reaches InvokeCallback on the owning thread; E_UNEXPECTED
// sends the command to the error channel instead, and no callback is called.
//
// Threads: DoWork on the command's thread (watch GetAbortEvent); OnResult
// and InvokeCallback on the owning thread.
//
// Extension points: DoWork, InvokeCallback (CSimpleSingleThreadFreeCommandCallbackT
// calls the callback's completion method there). A concrete command may
// override OnResult with a delivery of its own.

#include "foundation/command/SingleThreadFreeCommand.h"

namespace QzGlobal {

class CSimpleSingleThreadFreeCommandBase
    : public CCommandShimT<CSingleThreadFreeCommand, SIMPLE_SINGLE_THREAD_FREE_COMMAND_GUID> {
 public:
  void RunThread() override;
  // Calls InvokeCallback with the work's result and answers it unchanged.
  HRESULT OnResult(HRESULT result) override;

  virtual void InvokeCallback(HRESULT result) { (void)result; }
  virtual HRESULT DoWork() = 0;
};

}  // namespace QzGlobal
