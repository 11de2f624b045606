#include "platform/thread/CriticalSection.h"

#include <gtest/gtest.h>

#include "platform/thread/CriticalSectionLock.h"
#include "platform/thread/Thread.h"

namespace tessary::platform {
namespace {

bool TryFromAnotherThread(CriticalSection& section) {
  bool entered = false;
  Thread other;
  EXPECT_TRUE(other.Start([&] {
    if (section.TryEnter()) {
      entered = true;
      section.Leave();
    }
  }));
  EXPECT_EQ(other.Join(10000), JoinResult::kJoined);
  return entered;
}

// The kernel re-enters its locks from callbacks on the same thread; another
// thread must stay out until every entry has been left. The lock analysis
// does not model re-entry, so it is off for this case.
TEST(CriticalSectionTest, RecursiveOnItsThreadExclusiveAcrossThreads) TESSARY_NO_THREAD_SAFETY_ANALYSIS {
  CriticalSection section;
  {
    CriticalSectionLock outer(section);
    EXPECT_TRUE(section.TryEnter());
    {
      CriticalSectionLock inner(section);
      EXPECT_FALSE(TryFromAnotherThread(section));
    }
    section.Leave();
    EXPECT_FALSE(TryFromAnotherThread(section));
  }
  EXPECT_TRUE(TryFromAnotherThread(section));
}

}  // namespace
}  // namespace tessary::platform
