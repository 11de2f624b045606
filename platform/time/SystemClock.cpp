/*
 * Answers from the standard library's clocks, cutting their time since the epoch down to whole
 * units. Tick and counter share the steady clock, so changing the machine's date does not move
 * them, and their zero point has no calendar meaning.
 */
#include "platform/time/SystemClock.h"

#include <chrono>

namespace tessary::platform {

ULONGLONG SystemClock::TickCount64() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The cast drops the fraction: 1,999,999 ns gives 1 ms.
  return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

ULONGLONG SystemClock::TimeStampCounter() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

LONGLONG SystemClock::SystemTimeMs() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

SystemClock& SystemClock::Instance() {
  // Never destroyed: threads that still run while the process exits keep
  // reading the time.
  static SystemClock* const clock = new SystemClock;
  return *clock;
}

}  // namespace tessary::platform
