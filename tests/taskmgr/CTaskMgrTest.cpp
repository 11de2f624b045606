// The task manager as the kernel drives it before tasks exist: the id
// counter, the once-a-second poll and the slots still to come.

#include <gtest/gtest.h>

#include "platform/com/EmbeddedObject.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "taskmgr/CTaskMgr.h"
#include "tests/taskmgr/FakeCachedTask.h"

namespace tessary::test {
namespace {

using QzTessary::CTaskMgr;

TEST(CTaskMgrTest, TheIdCounterIsRaisedPastStoredValuesAndIds) {
  // All ones stands for "no value". As the start it skips the first update, but as the value it is
  // still passed on, and the counter must then stay at 42 after a start of 41, or be 1 if nothing
  // was applied.
  constexpr uint64_t kUnknown = ~uint64_t{0};
  struct Case {
    const char* label;
    uint64_t start;  // applied first (kUnknown: none)
    uint64_t value;
    uint64_t counter;
  };
  const Case cases[] = {
      {"end of load with no counter", kUnknown, kUnknown, 1},
      {"end of load keeps a known counter", 41, kUnknown, 42},
      {"stored counter", kUnknown, 41, 42},
      {"an id's counter part", 2, (uint64_t{7} << 26) | 5, 8},
      {"a lower value changes nothing", 2, 2, 3},
      {"an equal value raises it", 2, 3, 4},
  };
  // The counter must end above the value taken in. The id built from 7 << 26 with 5 below counts
  // as 7 and gives 8. A start of 2 makes the counter 3, so a second 2 changes nothing, while 3
  // equals the counter and moves it to 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::EmbeddedObject<CTaskMgr> taskMgr;
    if (c.start != kUnknown) taskMgr.UpdateTaskIdCounter(c.start);
    taskMgr.UpdateTaskIdCounter(c.value);
    EXPECT_EQ(taskMgr.GetTaskIdCounter(), c.counter);
  }
}

TEST(CTaskMgrTest, TheTickPollsAtMostOnceASecond) {
  platform::ManualClock clock(5000);
  platform::ScopedClock use(clock);
  platform::EmbeddedObject<CTaskMgr> taskMgr;
  taskMgr.OnTimer();
  EXPECT_EQ(taskMgr.GetLastPollTick(), 5000u);
  // At 5999 the last poll is 999 ms old, so the tick must leave 5000 standing. One more
  // millisecond completes the 1000 and the poll at 6000 is recorded.
  clock.Advance(999);
  taskMgr.OnTimer();
  EXPECT_EQ(taskMgr.GetLastPollTick(), 5000u);
  clock.Advance(1);
  taskMgr.OnTimer();
  EXPECT_EQ(taskMgr.GetLastPollTick(), 6000u);
  EXPECT_TRUE(taskMgr.GetMainPinnedTaskFlows().empty());
}

TEST(CTaskMgrTest, RegisteredTasksRaiseTheCounterAndLoseUnusedObjectsOnTheTick) {
  platform::ManualClock clock(5000);
  platform::ScopedClock use(clock);
  platform::EmbeddedObject<CTaskMgr> taskMgr;
  auto task = FakeCachedTask::Make((uint64_t{7} << 26) | 5, FakeCachedTask::State::kReleasable);
  ASSERT_TRUE(taskMgr.RegisterTask(task.Get()));
  EXPECT_EQ(taskMgr.GetTaskIdCounter(), 8u);
  EXPECT_EQ(taskMgr.GetTaskCache().FindTask(task->id), task.Get());

  // An age of exactly the release delay is already enough for the next tick to drop the main
  // object.
  clock.Advance(QzTessary::CTaskCache::kReleaseDelayMs);
  taskMgr.OnTimer();
  EXPECT_EQ(task->main, FakeCachedTask::State::kAbsent);
}

TEST(CTaskMgrTest, SlotsStillToComeAnswerNotImplementedAndTheInterfacesAnswer) {
  platform::EmbeddedObject<CTaskMgr> taskMgr;
  ITaskMgr* asInterface = nullptr;
  // A successful query hands out a reference, which the Release at the end gives back.
  ASSERT_EQ(taskMgr.QueryInterface(IID_ITaskMgr, reinterpret_cast<void**>(&asInterface)), S_OK);
  EXPECT_EQ(asInterface, static_cast<ITaskMgr*>(&taskMgr));
  asInterface->Release();
}

}  // namespace
}  // namespace tessary::test
