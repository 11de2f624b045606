/*
 * Turns timer ticks into OnTimerElapsed calls and keeps the optional deadline, which StartTimer
 * sets and StopTimer clears; a timeout_ of 0 means there is none.
 */
#include "foundation/command/TimeoutFreeCommand.h"

#include "foundation/command/FreeCommandProcessor.h"
#include "platform/time/TimeFunctions.h"

namespace QzGlobal {

void CTimeoutFreeCommand::OnTimer() {
  BOOL elapsed = FALSE;
  if (timeout_ != 0) {
    // Wrap-safe: the tick count wraps every 49.7 days.
    elapsed = static_cast<LONG>(GetTickCount() - deadline_) >= 0 ? TRUE : FALSE;
    // Stopped before the callback, so a timer that OnTimerElapsed starts anew is not removed
    // again.
    if (elapsed) StopTimer();
  }
  OnTimerElapsed(elapsed);
}

BOOL CTimeoutFreeCommand::StartTimer(UINT intervalMs, DWORD timeoutMs) {
  CFreeCommandProcessor* processor = GetFreeProcessor();
  if (processor == nullptr || !processor->GetTimerMgr().AddTimer(this, intervalMs)) return FALSE;
  timeout_ = timeoutMs;
  // The sum may wrap: 0xFFFFFF00 + 0x200 gives 0x100, which OnTimer's signed difference still
  // reads as 0x200 ahead.
  deadline_ = timeoutMs != 0 ? GetTickCount() + timeoutMs : 0;
  return TRUE;
}

void CTimeoutFreeCommand::StopTimer() {
  timeout_ = 0;
  deadline_ = 0;
  if (CFreeCommandProcessor* processor = GetFreeProcessor()) processor->GetTimerMgr().RemoveTimer(this);
}

}  // namespace QzGlobal
