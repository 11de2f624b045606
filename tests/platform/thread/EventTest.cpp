#include "platform/thread/Event.h"

#include <chrono>

#include <gtest/gtest.h>

#include "platform/thread/Thread.h"

namespace tessary::platform {
namespace {

TEST(EventTest, ManualStaysSetAutoReleasesOneWait) {
  struct {
    const char* label;
    EventReset reset;
    DWORD secondWait;
  } const rows[] = {
      // A manual-reset stop event must keep every later wait returning.
      {"manual", EventReset::kManual, WAIT_OBJECT_0},
      // An auto-reset event that stayed set would run a worker twice per signal.
      {"auto", EventReset::kAuto, WAIT_TIMEOUT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Event event(row.reset);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    event.Set();
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), row.secondWait);
    event.Set();
    event.Reset();
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
  }
  EXPECT_EQ(Event(EventReset::kManual, true).Wait(0), WAIT_OBJECT_0);
}

TEST(EventTest, WaitTimesOutAfterItsTime) {
  Event event(EventReset::kAuto);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(event.Wait(30), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(EventTest, SetOnAnotherThreadWakesAWaiter) {
  Event ready(EventReset::kManual);
  Event go(EventReset::kAuto);
  DWORD result = 0;
  Thread waiter;
  ASSERT_TRUE(waiter.Start([&] {
    ready.Set();
    result = go.Wait(INFINITE);
  }));
  ASSERT_EQ(ready.Wait(10000), WAIT_OBJECT_0);
  go.Set();
  ASSERT_EQ(waiter.Join(10000), JoinResult::kJoined);
  EXPECT_EQ(result, WAIT_OBJECT_0);
  // The waiter consumed the signal.
  EXPECT_EQ(go.Wait(0), WAIT_TIMEOUT);
}

}  // namespace
}  // namespace tessary::platform
