/*
 * Forwards each time call to the clock installed at that moment, so swapping the clock affects the
 * next call, while Sleep goes to the standard thread library instead.
 */
#include "platform/time/TimeFunctions.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/time/Clock.h"

using tessary::platform::Clock;

// Keeps the low 32 bits: 0x100000005 gives 5.
DWORD GetTickCount() { return static_cast<DWORD>(Clock::Current().TickCount64()); }

ULONGLONG GetTickCount64() { return Clock::Current().TickCount64(); }

ULONGLONG ReadTimeStampCounter() { return Clock::Current().TimeStampCounter(); }

LONGLONG GetSystemTimeSeconds() {
  LONGLONG ms = Clock::Current().SystemTimeMs();
  // Floor, so times before 1970 keep whole seconds below them.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

LONGLONG GetSystemTimeMs() { return Clock::Current().SystemTimeMs(); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // The false predicate sends each wake-up back to waiting, so control does not reach sleep_for.
  if (milliseconds == INFINITE) {
    std::mutex never;
    std::condition_variable nobody;
    std::unique_lock lock(never);
    nobody.wait(lock, [] { return false; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
