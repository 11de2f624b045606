#pragma once

// The clock of the machine: the tick and the time-stamp counter come from the
// steady clock, the system time from the real-time clock. Any thread.

#include "platform/time/Clock.h"

namespace tessary::platform {

class SystemClock final : public Clock {
 public:
  ULONGLONG TickCount64() override;
  // Nanoseconds of the steady clock.
  ULONGLONG TimeStampCounter() override;
  LONGLONG SystemTimeMs() override;

  // The one instance, installed when no other clock is.
  static SystemClock& Instance();
};

}  // namespace tessary::platform
