#include <chrono>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/time/Clock.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "platform/time/SystemClock.h"
#include "platform/time/TimeFunctions.h"

namespace tessary::platform {
namespace {

// A deadline taken just before the 32-bit tick wraps must still pass at the
// right moment when compared the way the kernel compares ticks.
TEST(ClockTest, TickWrapsLikeTheSystemTick) {
  ManualClock clock(0xFFFFFFFFull - 5);
  ScopedClock installed(clock);
  DWORD start = GetTickCount();
  EXPECT_EQ(start, 0xFFFFFFFAu);
  DWORD timeout = 30000;

  clock.Advance(10);
  EXPECT_EQ(GetTickCount(), 4u);
  EXPECT_EQ(GetTickCount64(), 0x100000004ull);
  EXPECT_EQ(GetTickCount() - start, 10u);
  EXPECT_LT(GetTickCount() - start, timeout);

  clock.Advance(timeout);
  EXPECT_EQ(GetTickCount() - start, timeout + 10);
}

TEST(ClockTest, EveryTimeValueComesFromTheInstalledClock) {
  ManualClock clock(1000, 1'700'000'000'123);
  {
    ScopedClock installed(clock);
    ULONGLONG counter = ReadTimeStampCounter();
    clock.Advance(2500);
    EXPECT_EQ(GetTickCount64(), 3500u);
    EXPECT_EQ(GetSystemTimeMs(), 1'700'000'002'623);
    EXPECT_EQ(GetSystemTimeSeconds(), 1'700'000'002);
    EXPECT_GT(ReadTimeStampCounter(), counter);
  }
  // Put back: the system clock again.
  EXPECT_EQ(&Clock::Current(), &SystemClock::Instance());
  EXPECT_NEAR(static_cast<double>(GetSystemTimeSeconds()), static_cast<double>(std::time(nullptr)),
              2.0);
}

TEST(ClockTest, SystemCountersNeverGoBack) {
  ULONGLONG tick = GetTickCount64();
  ULONGLONG counter = ReadTimeStampCounter();
  for (int i = 0; i < 1000; ++i) {
    ULONGLONG nextTick = GetTickCount64();
    ULONGLONG nextCounter = ReadTimeStampCounter();
    ASSERT_GE(nextTick, tick);
    ASSERT_GE(nextCounter, counter);
    tick = nextTick;
    counter = nextCounter;
  }
}

// Sleep waits real time even while a test holds the clock still.
TEST(ClockTest, SleepWaitsRealTimeWhateverTheClock) {
  ManualClock clock;
  ScopedClock installed(clock);
  auto start = std::chrono::steady_clock::now();
  Sleep(15);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
  EXPECT_EQ(GetTickCount64(), 0u);
}

// A process may end while threads of the kernel still read the time: the
// system clock outlives everything the exit tears down, a reading made from
// an exit handler that runs after the static objects are gone included.
TEST(ClockTest, TheSystemClockOutlivesTheProcessExit) {
  // A fresh process, in which nothing has read the clock yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit([] { GetTickCount64(); });
        GetTickCount64();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessary::platform
