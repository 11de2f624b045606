#pragma once
// A free command ticked by a window timer, with an optional deadline.
// Owning thread only.
//
// Extension point: OnTimerElapsed (elapsed) at each tick; `elapsed` is TRUE
// once the deadline has passed, the timer being already removed then.

#include "foundation/command/FreeCommand.h"

namespace QzGlobal {

class CTimeoutFreeCommand : public CCommandShimT<CFreeCommand, TIMEOUT_FREE_COMMAND_GUID> {
 public:
  void OnTimer() override;
  virtual void OnTimerElapsed(BOOL elapsed) = 0;

 protected:
  // Ticks every `intervalMs`; with `timeoutMs` not 0, the deadline is that far
  // from now. FALSE when no timer could be set.
  BOOL StartTimer(UINT intervalMs, DWORD timeoutMs);
  void StopTimer();

 private:
  DWORD timeout_ = 0;
  DWORD deadline_ = 0;  // a GetTickCount value
};

}  // namespace QzGlobal
