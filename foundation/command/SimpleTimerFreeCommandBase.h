#pragma once
// A timer command that polls a condition: Check answers E_PENDING until the
// condition is met, and the outcome reaches InvokeCallback exactly once: the
// first check's, a later check's, or GetTimeoutResult once the timeout has
// passed. Owning thread only.
//
// Extension points: Check, GetTimeoutResult, FirstCheck (the check made at
// posting; Check by default), InvokeCallback (where the concrete command
// calls its callback; CSimpleTimerFreeCommandCallbackT does it).

#include "foundation/command/TimeoutFreeCommand.h"

namespace QzGlobal {

class CSimpleTimerFreeCommandBase : public CCommandShimT<CTimeoutFreeCommand, SIMPLE_TIMER_FREE_COMMAND_GUID> {
 public:
  // Polls every `pollIntervalMs`; `timeoutMs` 0 waits for ever.
  CSimpleTimerFreeCommandBase(UINT pollIntervalMs, DWORD timeoutMs)
      : pollInterval_(pollIntervalMs), timeout_(timeoutMs) {}

  HRESULT Execute() override;
  void OnTimerElapsed(BOOL elapsed) override;
  // Timer commands complete through Complete, never through a channel.
  HRESULT OnResult(HRESULT result) override { return result; }

  virtual HRESULT GetTimeoutResult() = 0;
  virtual HRESULT FirstCheck() { return Check(); }
  virtual HRESULT Check() = 0;
  virtual void InvokeCallback(HRESULT result) { (void)result; }

 private:
  void Report(HRESULT result);

  // Immutable after construction.
  const UINT pollInterval_;
  const DWORD timeout_;
  // Owning thread.
  DWORD nesting_ = 0;
  bool completed_ = false;
  HRESULT completedResult_ = S_OK;
};

}  // namespace QzGlobal
