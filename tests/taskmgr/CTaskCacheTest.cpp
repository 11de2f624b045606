// The task cache: mapping by id, pinning by the state of a task's objects,
// release, removal, enumeration, and the load level falling after release.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "platform/time/TimeFunctions.h"
#include "taskmgr/CEnumTask.h"
#include "taskmgr/CTaskCache.h"
#include "tests/taskmgr/FakeCachedTask.h"

namespace tessary::test {
namespace {

using QzTessary::CEnumTask;
using QzTessary::CTaskCache;
using QzTessary::CTaskCacheItem;
using State = FakeCachedTask::State;

// Drives the cache with fake tasks whose main and full objects are set by hand to absent,
// releasable or held. Registering maps a task by id with one counted reference and, from those
// states, pins it or puts it among the released ones. Unpinning can move it on to the released
// ones, and LowerLoadLevels later drops its objects once the wait is over. A manual clock drives
// that wait, so the tests step to the exact tick. Pins and releases do not count references, so
// removal and clearing have to erase them along with the mapping.
std::vector<ULONGLONG> IdsOf(const std::vector<CTaskCacheItem*>& tasks) {
  std::vector<ULONGLONG> ids;
  for (CTaskCacheItem* task : tasks) ids.push_back(task->GetCacheId());
  return ids;
}

std::vector<ULONGLONG> MayHoldRunningSlot(const CTaskCache& cache) {
  std::vector<ULONGLONG> ids;
  cache.ForEachMayHoldRunningSlot([&ids](CTaskCacheItem& task) { ids.push_back(task.GetCacheId()); });
  // Sorted so that the tests do not depend on the order in which the cache visits these tasks.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// As the tests use it, kind 0 lists every mapped task, 1 those with a pinned main object, 2 those
// with a pinned full object, and any other kind, such as 3, lists nothing.
std::vector<ULONGLONG> Enumerated(const CTaskCache& cache, uint32_t kind) {
  platform::ComPtr<CEnumTask> enumerator;
  EXPECT_EQ(CEnumTask::Create(enumerator), S_OK);
  cache.EnumTasks(kind, enumerator.Get());
  return RemainingIds(enumerator.Get());
}

class CTaskCacheTest : public ::testing::Test {
 protected:
  // Declared ahead of useClock_, which refers to it, and so also destroyed after it. Time starts
  // at 1000 and moves only through Advance.
  platform::ManualClock clock_{1000};
  platform::ScopedClock useClock_{clock_};
  CTaskCache cache_;
};

TEST_F(CTaskCacheTest, RegisteringPinsWhatTheObjectsAskFor) {
  // Guards against pinning an object nothing outside holds (it would never
  // be released) or missing one a client holds (the poll would skip it).
  struct Case {
    const char* label;
    State main, full;
    bool mainPinned, extraPinned, released;
  };
  // The main object decides first. If it is releasable the task counts as released and the full
  // object is not looked at, even when held; only a held main object lets a held full one be
  // pinned as well. With no main object there is nothing to pin or release.
  const Case cases[] = {
      {"basic level only", State::kAbsent, State::kAbsent, false, false, false},
      {"main releasable", State::kReleasable, State::kAbsent, false, false, true},
      {"main releasable stops before a held full", State::kReleasable, State::kHeld, false, false, true},
      {"main held", State::kHeld, State::kAbsent, true, false, false},
      {"main held, full releasable", State::kHeld, State::kReleasable, true, false, false},
      {"both held", State::kHeld, State::kHeld, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTaskCache cache;
    auto task = FakeCachedTask::Make(7, c.main, c.full);
    ASSERT_TRUE(cache.RegisterTask(task.Get()));
    ASSERT_TRUE(cache.RegisterTask(task.Get()));  // repeating adds nothing
    EXPECT_EQ(cache.FindTask(7), task.Get());
    EXPECT_EQ(cache.CopyPinList(CTaskCache::kMainPinned).size(), c.mainPinned ? 1u : 0u);
    EXPECT_EQ(cache.CopyPinList(CTaskCache::kExtraPinned).size(), c.extraPinned ? 1u : 0u);
    EXPECT_EQ(cache.IsReleased(task.Get()), c.released);
    // Registering twice must not count twice, or the single release on removal would leave the
    // task alive for good.
    EXPECT_EQ(task->References(), 2u);  // ours and the map's, once
  }
}

TEST_F(CTaskCacheTest, AnIdIsMappedOnceAndNeverReplaced) {
  // An id with all bits set stands for no id: the task is refused, cannot be found and gains no
  // reference.
  auto noId = FakeCachedTask::Make(~ULONGLONG{0});
  EXPECT_FALSE(cache_.RegisterTask(noId.Get()));
  EXPECT_EQ(cache_.FindTask(~ULONGLONG{0}), nullptr);
  EXPECT_EQ(noId->References(), 1u);

  auto first = FakeCachedTask::Make(5);
  // Held, unlike the first, so a refused registration that still left a trace would show up in the
  // pin list.
  auto second = FakeCachedTask::Make(5, State::kHeld);
  ASSERT_TRUE(cache_.RegisterTask(first.Get()));
  // Lists point at the first without counting it: it must stay the one.
  EXPECT_FALSE(cache_.RegisterTask(second.Get()));
  EXPECT_EQ(cache_.FindTask(5), first.Get());
  EXPECT_EQ(second->References(), 1u);
  EXPECT_TRUE(cache_.CopyPinList(CTaskCache::kMainPinned).empty());
  EXPECT_EQ(cache_.FindTask(6), nullptr);
}

TEST_F(CTaskCacheTest, AnUnpinnedTaskIsReleasedOnlyOnceNeitherListHoldsIt) {
  auto task = FakeCachedTask::Make(1, State::kHeld, State::kHeld);
  // A bystander: it must stay pinned through every unpin of the first task.
  auto other = FakeCachedTask::Make(2, State::kHeld);
  cache_.RegisterTask(task.Get());
  cache_.RegisterTask(other.Get());
  EXPECT_EQ(IdsOf(cache_.CopyPinList(CTaskCache::kMainPinned)), (std::vector<ULONGLONG>{1, 2}));

  cache_.Unpin(CTaskCache::kMainPinned, task.Get());
  EXPECT_EQ(IdsOf(cache_.CopyPinList(CTaskCache::kMainPinned)), (std::vector<ULONGLONG>{2}));
  EXPECT_FALSE(cache_.IsReleased(task.Get()));  // its full object is still held
  cache_.Unpin(CTaskCache::kExtraPinned, task.Get());
  EXPECT_TRUE(cache_.CopyPinList(CTaskCache::kExtraPinned).empty());
  EXPECT_TRUE(cache_.IsReleased(task.Get()));

  cache_.Unpin(CTaskCache::kMainPinned, task.Get());  // not pinned: nothing
  // A kind that names neither list is ignored, so the task stays pinned.
  cache_.Unpin(static_cast<CTaskCache::Kind>(3), other.Get());
  EXPECT_EQ(IdsOf(cache_.CopyPinList(CTaskCache::kMainPinned)), (std::vector<ULONGLONG>{2}));
}

TEST_F(CTaskCacheTest, RemovingForgetsEveryTraceAndDropsOneReference) {
  auto task = FakeCachedTask::Make(3, State::kHeld, State::kHeld);
  auto kept = FakeCachedTask::Make(4, State::kReleasable);
  cache_.RegisterTask(task.Get());
  cache_.RegisterTask(kept.Get());
  cache_.Unpin(CTaskCache::kMainPinned, kept.Get());

  // The result is the number of references dropped: 1 for a mapped task, 0 once it is gone, which
  // makes a repeated removal harmless to the count.
  EXPECT_EQ(cache_.RemoveTask(task.Get()), 1u);
  EXPECT_EQ(cache_.FindTask(3), nullptr);
  EXPECT_TRUE(cache_.CopyPinList(CTaskCache::kMainPinned).empty());
  EXPECT_TRUE(cache_.CopyPinList(CTaskCache::kExtraPinned).empty());
  EXPECT_EQ(cache_.RemoveTask(task.Get()), 0u);  // a second removal releases nothing
  EXPECT_EQ(task->References(), 1u);

  EXPECT_EQ(cache_.RemoveTask(kept.Get()), 1u);
  // A task waiting for release must leave that list as well, since the entry would otherwise point
  // at a task the cache no longer holds.
  EXPECT_FALSE(cache_.IsReleased(kept.Get()));
}

TEST_F(CTaskCacheTest, ClearingReleasesEveryTask) {
  auto a = FakeCachedTask::Make(1, State::kHeld);
  auto b = FakeCachedTask::Make(2, State::kReleasable);
  cache_.RegisterTask(a.Get());
  cache_.RegisterTask(b.Get());
  cache_.Clear();
  EXPECT_EQ(cache_.GetTaskCount(), 0u);
  EXPECT_EQ(a->References(), 1u);
  EXPECT_EQ(b->References(), 1u);
  EXPECT_TRUE(cache_.CopyPinList(CTaskCache::kMainPinned).empty());
  EXPECT_FALSE(cache_.IsReleased(b.Get()));
}

// The running-task count walks only these: a task missing here would let
// a start pass the running limit, one left here after removal would dangle.
TEST_F(CTaskCacheTest, FollowsTheMappedTasksThatMayHoldARunningSlot) {
  auto running = FakeCachedTask::Make(1);
  auto idle = FakeCachedTask::Make(2);
  auto unmapped = FakeCachedTask::Make(3);
  // Shares id 1 with the mapped task but may not hold a slot. If the cache went by id alone,
  // noting this object would drop the running task from the set.
  auto duplicate = FakeCachedTask::Make(1);
  running->mayHoldSlot = true;
  cache_.RegisterTask(running.Get());
  cache_.RegisterTask(idle.Get());
  EXPECT_EQ(MayHoldRunningSlot(cache_), (std::vector<ULONGLONG>{1}));

  idle->mayHoldSlot = true;
  // The cache learns of a changed flag through this call, so each change to a mapped task's flag
  // is followed by it.
  cache_.NoteStatusChanged(idle.Get());
  unmapped->mayHoldSlot = true;
  cache_.NoteStatusChanged(unmapped.Get());
  // An object that lost the registration to the mapped one changes nothing.
  cache_.NoteStatusChanged(duplicate.Get());
  EXPECT_EQ(MayHoldRunningSlot(cache_), (std::vector<ULONGLONG>{1, 2}));

  running->mayHoldSlot = false;
  cache_.NoteStatusChanged(running.Get());
  EXPECT_EQ(MayHoldRunningSlot(cache_), (std::vector<ULONGLONG>{2}));
  // The flag is still true here: removal itself has to take the task out, without a status change
  // to prompt it.
  cache_.RemoveTask(idle.Get());
  EXPECT_TRUE(MayHoldRunningSlot(cache_).empty());

  running->mayHoldSlot = true;
  cache_.NoteStatusChanged(running.Get());
  cache_.Clear();
  EXPECT_TRUE(MayHoldRunningSlot(cache_).empty());
}

TEST_F(CTaskCacheTest, EnumerationsFollowIdOrderPinOrderAndCategory) {
  // No object lies behind this pointer; it is a value to compare categories by and must not be
  // dereferenced.
  QzTessary::CCategory* const mine = reinterpret_cast<QzTessary::CCategory*>(0x10);
  auto late = FakeCachedTask::Make(30, State::kHeld);
  auto early = FakeCachedTask::Make(10, State::kHeld, State::kHeld);
  auto sub = FakeCachedTask::Make(20);
  auto elsewhere = FakeCachedTask::Make(40);
  late->category = early->category = sub->category = mine;
  sub->subTask = true;
  // Registered as 30, 10, 20, 40, so the orders can be told apart: the full listing sorts to 10,
  // 20, 30, 40, while the main pins keep registration order, 30 before 10.
  for (auto* task : {late.Get(), early.Get(), sub.Get(), elsewhere.Get()}) cache_.RegisterTask(task);

  EXPECT_EQ(Enumerated(cache_, 0), (std::vector<ULONGLONG>{10, 20, 30, 40}));
  EXPECT_EQ(Enumerated(cache_, 1), (std::vector<ULONGLONG>{30, 10}));
  EXPECT_EQ(Enumerated(cache_, 2), (std::vector<ULONGLONG>{10}));
  EXPECT_TRUE(Enumerated(cache_, 3).empty());

  platform::ComPtr<CEnumTask> ofCategory;
  ASSERT_EQ(CEnumTask::Create(ofCategory), S_OK);
  cache_.EnumTopLevelTasksOfCategory(mine, ofCategory.Get());
  // Task 20 has the right category but is a subtask, and 40 has no matching category, which leaves
  // 10 and 30.
  EXPECT_EQ(RemainingIds(ofCategory.Get()), (std::vector<ULONGLONG>{10, 30}));
}

TEST_F(CTaskCacheTest, AReleasedTaskDropsItsFullThenItsMainObjectAfterAWhile) {
  auto task = FakeCachedTask::Make(1, State::kHeld, State::kReleasable);
  cache_.RegisterTask(task.Get());
  task->main = State::kReleasable;  // the client lets go
  // Changing the fake's state tells the cache nothing; unpinning makes it look again, and the wait
  // starts at this tick.
  cache_.Unpin(CTaskCache::kMainPinned, task.Get());

  // One tick short of the delay nothing may be dropped; the single tick added next makes it due.
  clock_.Advance(CTaskCache::kReleaseDelayMs - 1);
  cache_.LowerLoadLevels(::GetTickCount());
  EXPECT_EQ(task->full, State::kReleasable);

  clock_.Advance(1);
  cache_.LowerLoadLevels(::GetTickCount());
  EXPECT_EQ(task->full, State::kAbsent);
  // One call lowers a task by one level only. The main object goes in a later call, after a
  // further full delay.
  EXPECT_EQ(task->main, State::kReleasable);

  clock_.Advance(CTaskCache::kReleaseDelayMs);
  cache_.LowerLoadLevels(::GetTickCount());
  EXPECT_EQ(task->main, State::kAbsent);
  // With both objects gone nothing is left to lower, so the task leaves the released list but
  // stays mapped.
  EXPECT_FALSE(cache_.IsReleased(task.Get()));
  EXPECT_EQ(cache_.FindTask(1), task.Get());  // the basic record stays
}

TEST_F(CTaskCacheTest, TasksInUseKeepTheirObjects) {
  auto running = FakeCachedTask::Make(1, State::kReleasable);
  running->running = true;
  auto taken = FakeCachedTask::Make(2, State::kReleasable);
  auto reloaded = FakeCachedTask::Make(3, State::kReleasable);
  for (auto* task : {running.Get(), taken.Get(), reloaded.Get()}) cache_.RegisterTask(task);
  // Time runs in half delays. At the first half two tasks are registered again: one is now held
  // and gets pinned, the other restarts its wait. At the second half only the running task has
  // waited long enough, and it keeps its object. At the third half the restarted one is due.
  clock_.Advance(CTaskCache::kReleaseDelayMs / 2);
  taken->main = State::kHeld;  // a client takes it up again
  cache_.RegisterTask(taken.Get());
  cache_.RegisterTask(reloaded.Get());  // used again: the wait starts anew

  clock_.Advance(CTaskCache::kReleaseDelayMs / 2);
  cache_.LowerLoadLevels(::GetTickCount());
  EXPECT_EQ(running->main, State::kReleasable);
  EXPECT_TRUE(cache_.IsReleased(running.Get()));  // asked again later
  EXPECT_EQ(taken->dropRequests, 0);
  EXPECT_EQ(reloaded->dropRequests, 0);

  clock_.Advance(CTaskCache::kReleaseDelayMs / 2);
  cache_.LowerLoadLevels(::GetTickCount());
  EXPECT_EQ(reloaded->main, State::kAbsent);
  // One request over both calls: after keeping its object the running task was not asked again
  // only half a delay later.
  EXPECT_EQ(running->dropRequests, 1);
}

TEST_F(CTaskCacheTest, OneCallLowersABoundedNumberOfTasks) {
  std::vector<FakeCachedTask::Ptr> tasks;
  // Ten more than one call may lower, all released at the same tick, so every one of them is due
  // at once.
  for (ULONGLONG id = 1; id <= CTaskCache::kMaxLevelDropsPerCall + 10; ++id) {
    tasks.push_back(FakeCachedTask::Make(id, State::kReleasable));
    cache_.RegisterTask(tasks.back().Get());
  }
  clock_.Advance(CTaskCache::kReleaseDelayMs);
  cache_.LowerLoadLevels(::GetTickCount());
  size_t dropped = 0;
  for (auto& task : tasks) dropped += task->main == State::kAbsent;
  EXPECT_EQ(dropped, CTaskCache::kMaxLevelDropsPerCall);
  // The clock has not moved: the ten left over were already due and need no new wait, just another
  // call.
  cache_.LowerLoadLevels(::GetTickCount());
  for (auto& task : tasks) EXPECT_EQ(task->main, State::kAbsent);
}

}  // namespace
}  // namespace tessary::test
