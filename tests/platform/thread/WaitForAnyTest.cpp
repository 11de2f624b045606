#include <array>
#include <span>

#include <gtest/gtest.h>

#include "platform/thread/Event.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Semaphore.h"
#include "platform/thread/Thread.h"
#include "platform/thread/WaitableObject.h"

namespace tessary::platform {
namespace {

// The serial worker's wait: {stop event, queue semaphore}. While stopping,
// the stop event must win every time and leave the queued counts alone, so
// the worker drains the queue without waiting.
TEST(WaitForAnyTest, StopEventWinsAndLeavesTheSemaphoreCount) {
  Event stop(EventReset::kManual);
  Semaphore queue(0, 0x10000);
  std::array<WaitableObject*, 2> handles{&stop, &queue};
  ASSERT_TRUE(queue.Release(2));
  stop.Set();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(WaitForAny(handles, INFINITE), WAIT_OBJECT_0);
  }
  stop.Reset();
  EXPECT_EQ(WaitForAny(handles, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForAny(handles, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForAny(handles, 0), WAIT_TIMEOUT);
}

TEST(WaitForAnyTest, OnlyTheWinnerIsConsumed) {
  Event first(EventReset::kAuto);
  Event second(EventReset::kAuto);
  std::array<WaitableObject*, 2> handles{&first, &second};
  first.Set();
  second.Set();
  EXPECT_EQ(WaitForAny(handles, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForAny(handles, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForAny(handles, 10), WAIT_TIMEOUT);
}

// A worker blocked with no time limit must wake for whichever object is
// signalled, not only for the first of the list.
TEST(WaitForAnyTest, BlockedWaitWakesForAnyObject) {
  for (bool signalStop : {false, true}) {
    SCOPED_TRACE(signalStop ? "stop" : "queue");
    Event stop(EventReset::kManual);
    Semaphore queue(0, 10);
    std::array<WaitableObject*, 2> handles{&stop, &queue};
    DWORD result = WAIT_FAILED;
    Thread worker;
    ASSERT_TRUE(worker.Start([&] { result = WaitForAny(handles, INFINITE); }));
    EXPECT_EQ(worker.Join(20), JoinResult::kTimedOut);
    if (signalStop) {
      stop.Set();
    } else {
      queue.Release();
    }
    ASSERT_EQ(worker.Join(10000), JoinResult::kJoined);
    EXPECT_EQ(result, signalStop ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + 1);
  }
}

TEST(WaitForAnyTest, RejectsListsItCannotWaitFor) {
  Event event(EventReset::kManual, true);
  std::array<WaitableObject*, 2> withNull{&event, nullptr};
  std::array<WaitableObject*, kMaximumWaitObjects + 1> tooMany;
  tooMany.fill(&event);
  struct {
    const char* label;
    std::span<WaitableObject* const> objects;
  } const rows[] = {
      {"empty", {}},
      {"null_entry", withNull},
      {"too_many", tooMany},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WaitForAny(row.objects, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

}  // namespace
}  // namespace tessary::platform
