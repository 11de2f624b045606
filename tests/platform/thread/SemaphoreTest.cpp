#include "platform/thread/Semaphore.h"

#include <gtest/gtest.h>

namespace tessary::platform {
namespace {

int Drain(Semaphore& semaphore) {
  int taken = 0;
  while (semaphore.Wait(0) == WAIT_OBJECT_0) {
    ++taken;
  }
  return taken;
}

// A queue whose semaphore is full must see its release fail and keep exactly
// the counts it had, or the worker would run a command twice or never.
TEST(SemaphoreTest, ReleaseBeyondTheMaximumFailsAndChangesNothing) {
  struct {
    const char* label;
    LONG initial;
    LONG release;
    bool accepted;
    int countAfter;
  } const rows[] = {
      {"up_to_maximum", 1, 2, true, 3},
      {"one_beyond", 2, 2, false, 2},
      {"already_full", 3, 1, false, 3},
      {"zero", 1, 0, false, 1},
      {"negative", 1, -1, false, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Semaphore semaphore(row.initial, 3);
    LONG previous = -7;
    EXPECT_EQ(semaphore.Release(row.release, &previous), row.accepted);
    EXPECT_EQ(previous, row.accepted ? row.initial : -7);
    EXPECT_EQ(Drain(semaphore), row.countAfter);
  }
}

TEST(SemaphoreTest, TheKernelQueueMaximumHoldsEveryCount) {
  Semaphore semaphore(0, 0x10000);
  for (int i = 0; i < 0x10000; ++i) {
    ASSERT_TRUE(semaphore.Release());
  }
  EXPECT_FALSE(semaphore.Release());
  EXPECT_EQ(Drain(semaphore), 0x10000);
  EXPECT_TRUE(semaphore.Release());
}

}  // namespace
}  // namespace tessary::platform
