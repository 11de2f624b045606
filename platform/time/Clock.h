#pragma once

// The one source of every time value the kernel reads: the millisecond tick,
// the time-stamp counter and the system time. The process reads them through
// the installed clock, so tests can move time (long timeouts, the wrap of the
// 32-bit tick) without waiting. Real waits (timeouts of waits, window timers,
// Sleep) run on the steady clock and are not moved by an installed clock.
//
// Threads: any thread may read the installed clock. Install while no other
// thread reads time (at start-up of a test); an installed clock must outlive
// its installation.

#include "tessary/WinTypes.h"

namespace tessary::platform {

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since an arbitrary start, never decreasing.
  virtual ULONGLONG TickCount64() = 0;
  // Ticks of a counter that never decreases; only differences mean anything.
  virtual ULONGLONG TimeStampCounter() = 0;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual LONGLONG SystemTimeMs() = 0;

  // The installed clock (the system clock unless one was installed).
  static Clock& Current();
  // Installs `clock` (null: the system clock again); returns the one it replaces.
  static Clock* Install(Clock* clock);
};

}  // namespace tessary::platform
