#pragma once

// A clock that moves only when told to, for tests. It may start anywhere, for
// instance a few milliseconds before the 32-bit tick wraps. Advancing moves
// the tick, the system time and the time-stamp counter together (the counter
// by one million ticks per millisecond, as the system clock counts).
//
// Threads: any thread may read and move it.

#include <atomic>

#include "platform/time/Clock.h"

namespace tessary::platform {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(ULONGLONG tickCount64 = 0, LONGLONG systemTimeMs = 0);

  ULONGLONG TickCount64() override;
  ULONGLONG TimeStampCounter() override;
  LONGLONG SystemTimeMs() override;

  void SetTickCount64(ULONGLONG tickCount64);
  void SetSystemTimeMs(LONGLONG systemTimeMs);
  void Advance(ULONGLONG milliseconds);

 private:
  std::atomic<ULONGLONG> tick_;
  std::atomic<LONGLONG> systemTimeMs_;
  std::atomic<ULONGLONG> timeStampCounter_{0};
};

}  // namespace tessary::platform
