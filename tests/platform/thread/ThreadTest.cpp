#include "platform/thread/Thread.h"

#include <atomic>

#include <gtest/gtest.h>

#include "platform/message/MessageLoop.h"
#include "platform/thread/Event.h"
#include "platform/thread/ThreadId.h"

namespace tessary::platform {
namespace {

TEST(ThreadTest, RunsTheBodyOnANewThreadWithItsId) {
  DWORD seenId = 0;
  Thread thread;
  ASSERT_TRUE(thread.Start([&] { seenId = GetCurrentThreadId(); }));
  DWORD id = thread.Id();
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_FALSE(thread.Start([] {}));  // one thread per object at a time
  ASSERT_EQ(thread.Join(INFINITE), JoinResult::kJoined);
  EXPECT_EQ(seenId, id);
  EXPECT_FALSE(thread.IsStarted());
  EXPECT_EQ(thread.Id(), 0u);
  EXPECT_EQ(thread.Join(0), JoinResult::kJoined);
}

// A processor stop waits a bounded time for a stuck worker; the wait must
// come back, and the worker must still be joinable once it moves.
TEST(ThreadTest, TimedJoinTimesOutOnAStuckThread) {
  Event release(EventReset::kManual);
  Thread thread;
  ASSERT_TRUE(thread.Start([&] { release.Wait(INFINITE); }));
  EXPECT_EQ(thread.Join(0), JoinResult::kTimedOut);
  EXPECT_EQ(thread.Join(30), JoinResult::kTimedOut);
  EXPECT_TRUE(thread.IsStarted());
  release.Set();
  EXPECT_EQ(thread.Join(10000), JoinResult::kJoined);
}

// A worker that would not stop is let go and counted until it ends.
TEST(ThreadTest, DetachedRunningThreadIsCountedUntilItEnds) {
  Event release(EventReset::kManual);
  std::atomic<bool> ended{false};
  Thread thread;
  ASSERT_TRUE(thread.Start([&] {
    release.Wait(INFINITE);
    ended = true;
  }));
  ASSERT_EQ(thread.Join(10), JoinResult::kTimedOut);
  thread.Detach();
  EXPECT_FALSE(thread.IsStarted());
  EXPECT_EQ(Thread::DetachedRunningCount(), 1u);
  release.Set();
  EXPECT_TRUE(RunUntil([] { return Thread::DetachedRunningCount() == 0; }, 10000));
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace tessary::platform
