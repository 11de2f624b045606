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
  checker.DCheckCalledOnOwningThread();
  bool onOther = true;
  Thread other;
  ASSERT_TRUE(other.Start([&] { onOther = checker.CalledOnOwningThread(); }));
  ASSERT_EQ(other.Join(10000), JoinResult::kJoined);
  EXPECT_FALSE(onOther);
}

// An owning-thread class as the kernel's are written: one check line.
class Owner {
 public:
  void Run() const { checker_.DCheckCalledOnOwningThread(); }

 private:
  OwningThreadChecker checker_;
};

// The forking death-test style: the re-running one would give the dying
// child a temporary folder of its own that nothing removes. The message
// names the entry and its place without the entry spelling either out.
TEST(OwningThreadCheckerDeathTest, DebugCheckNamesTheEntryCalledOnAnotherThread) {
  Owner owner;
  owner.Run();
  auto callFromOtherThread = [&] {
    Thread other;
    other.Start([&] { owner.Run(); });
    other.Join(INFINITE);
  };
  EXPECT_DEBUG_DEATH(callFromOtherThread(),
                     "Owner::Run\\(\\) const \\(.*OwningThreadCheckerTest\\.cpp:[0-9]+\\) called on thread");
}

}  // namespace
}  // namespace tessary::platform
