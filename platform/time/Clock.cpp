/*
 * Keeps the installed clock in one atomic pointer, where null stands for the system clock.
 */
#include "platform/time/Clock.h"

#include <atomic>

#include "platform/time/SystemClock.h"

namespace tessary::platform {
namespace {

std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& Clock::Current() {
  Clock* clock = installed.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : SystemClock::Instance();
}

// The result is never null, so passing it back later restores the earlier clock.
Clock* Clock::Install(Clock* clock) {
  Clock* previous = installed.exchange(clock, std::memory_order_acq_rel);
  return previous != nullptr ? previous : &SystemClock::Instance();
}

}  // namespace tessary::platform
