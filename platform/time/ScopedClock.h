#pragma once

// Installs a clock for the lifetime of this object and puts the previous one
// back afterwards. Same thread rules as Clock::Install.

#include "platform/time/Clock.h"

namespace tessary::platform {

class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(Clock::Install(&clock)) {}
  ~ScopedClock() { Clock::Install(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace tessary::platform
