#include "platform/thread/OwningThreadChecker.h"

#include <gtest/gtest.h>

#include "platform/thread/Thread.h"
#include "platform/thread/ThreadId.h"

namespace tessary::platform {
namespace {

TEST(OwningThreadCheckerTest, KnowsItsCreatingThread) {
  OwningThreadChecker checker;
  EXPECT_TRUE(checker.CalledOnOwningThread());
  EXPECT_EQ(checker.OwningThreadId(), GetCurrentThreadId());
  checker.DCheckCalledOnOwningThread("KnowsItsCreatingThread");
  bool onOther = true;
  Thread other;
  ASSERT_TRUE(other.Start([&] { onOther = checker.CalledOnOwningThread(); }));
  ASSERT_EQ(other.Join(10000), JoinResult::kJoined);
  EXPECT_FALSE(onOther);
}

// The forking death-test style: the re-running one would give the dying
// child a temporary folder of its own that nothing removes.
TEST(OwningThreadCheckerDeathTest, DebugCheckFiresOnAnotherThread) {
  OwningThreadChecker checker;
  auto callFromOtherThread = [&] {
    Thread other;
    other.Start([&] { checker.DCheckCalledOnOwningThread("Owner::Run"); });
    other.Join(INFINITE);
  };
  EXPECT_DEBUG_DEATH(callFromOtherThread(), "Owner::Run called on thread");
}

}  // namespace
}  // namespace tessary::platform
