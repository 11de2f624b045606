/*
 * Keeps three separate atomic counters, each read and written on its own, so a reader that runs
 * during Advance can see the new tick beside the old system time. The setters move one value and
 * leave the time-stamp counter where it was.
 */
#include "platform/time/ManualClock.h"

namespace tessary::platform {
namespace {

constexpr ULONGLONG kCounterTicksPerMs = 1'000'000;

}  // namespace

ManualClock::ManualClock(ULONGLONG tickCount64, LONGLONG systemTimeMs)
    : tick_(tickCount64), systemTimeMs_(systemTimeMs) {}

ULONGLONG ManualClock::TickCount64() { return tick_.load(); }

ULONGLONG ManualClock::TimeStampCounter() { return timeStampCounter_.load(); }

LONGLONG ManualClock::SystemTimeMs() { return systemTimeMs_.load(); }

void ManualClock::SetTickCount64(ULONGLONG tickCount64) { tick_.store(tickCount64); }

void ManualClock::SetSystemTimeMs(LONGLONG systemTimeMs) { systemTimeMs_.store(systemTimeMs); }

void ManualClock::Advance(ULONGLONG milliseconds) {
  tick_.fetch_add(milliseconds);
  systemTimeMs_.fetch_add(static_cast<LONGLONG>(milliseconds));
  // Advance(5) adds 5,000,000 here.
  timeStampCounter_.fetch_add(milliseconds * kCounterTicksPerMs);
}

}  // namespace tessary::platform
