#pragma once
// The notify window: a message-only window of the owning thread whose
// messages go to one message map (the kernel's, which passes them on to the
// command manager). Worker threads post the processors' channel messages to
// it, and it hosts the window timers of the system, whose ids come from a
// handle table so they never collide.
//
// Threads: Create, SetTimer, KillTimer, Destroy and destruction on the
// owning thread (the one that calls Create); GetHandle from any thread.

#include <atomic>

#include "foundation/command/HandleTableT.h"
#include "platform/com/MessageMap.h"
#include "tessary/WinTypes.h"

namespace QzGlobal {

class CNotifyWindow {
 public:
  // `map` receives every message, map id 0; not owned.
  explicit CNotifyWindow(CMessageMap* map) : map_(map) {}
  CNotifyWindow(const CNotifyWindow&) = delete;
  CNotifyWindow& operator=(const CNotifyWindow&) = delete;
  // Destroys a window still alive.
  virtual ~CNotifyWindow();

  // Creates the window on the calling thread; TRUE when it exists.
  BOOL Create();
  // Ends the window: its waiting messages and timers are dropped.
  BOOL Destroy();
  HWND GetHandle() const { return window_.load(std::memory_order_acquire); }

  // Starts a timer of `intervalMs` under `id`, or under a new id from the
  // table when `id` is 0. The id, or 0 when none could be set.
  UINT_PTR SetTimer(UINT intervalMs, UINT_PTR id);
  // Stops the timer and gives a table id back.
  BOOL KillTimer(UINT_PTR id);

 private:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Immutable after construction.
  CMessageMap* const map_;
  // Written on the owning thread, read by posters on any thread.
  std::atomic<HWND> window_{nullptr};
  // Owning thread only (its own lock makes it safe anywhere).
  CHandleTableT<DWORD> timerIds_;
};

}  // namespace QzGlobal
