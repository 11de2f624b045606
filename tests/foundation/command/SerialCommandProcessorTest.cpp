#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/event/StatisticsMemory.h"
#include "tests/foundation/command/CommandTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace command_test {
namespace {

using ::testing::ElementsAre;

TEST_F(CommandMgrTest, CommandsRunInPostingOrderAndCompleteOnTheOwningThread) {
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand(name))), S_OK);

  ASSERT_TRUE(PumpUntil([&] { return log.Count("deleted:c") == 1; }));
  EXPECT_THAT(log.Starting("run:"), ElementsAre("run:a", "run:b", "run:c"));
  EXPECT_THAT(log.Starting("done:"), ElementsAre("done:a", "done:b", "done:c"));
  EXPECT_TRUE(log.Starting("wrong-thread:").empty());
  // The observer hears the processor's value, 0, whatever the command answered.
  EXPECT_THAT(observer.results, ElementsAre(S_OK, S_OK, S_OK));
  EXPECT_FALSE(manager->IsBusy());
}

// A command absorbed with COMMAND_FLAGS_ABSORB_AND_KEEP is owned by its absorber: never run, never
// delivered, deleted exactly once with the absorber.
TEST_F(CommandMgrTest, AbsorbedCommandOwnedByAbsorberBelongsToIt) {
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("absorber", COMMAND_FLAGS_ABSORB_AND_KEEP))), S_OK);
  EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand("absorbed", COMMAND_FLAGS_ABSORB_AND_KEEP))), E_PENDING);
  EXPECT_THAT(observer.posted, ElementsAre(FALSE, FALSE, TRUE));

  gate.Set();
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:absorber"); }));
  EXPECT_TRUE(log.Has("run:absorber"));
  EXPECT_FALSE(log.Has("run:absorbed"));
  EXPECT_FALSE(log.Has("done:absorbed"));
  EXPECT_EQ(log.Count("deleted:absorbed"), 1u);
  EXPECT_EQ(observer.results.size(), 2u);
}

// Without COMMAND_FLAG_OWNED_BY_ABSORBER and COMMAND_FLAG_RUN_WHEN_MERGED an
// absorbed command stays queued and is delivered in its place without having
// run.
TEST_F(CommandMgrTest, AbsorbedCommandNotOwnedByAbsorberIsDeliveredInPlaceUnrun) {
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("absorber", COMMAND_FLAG_MERGE_ANYWHERE))), S_OK);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("absorbed", COMMAND_FLAG_MERGE_ANYWHERE))), E_PENDING);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("after"))), S_OK);

  gate.Set();
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:after"); }));
  EXPECT_THAT(log.Starting("run:"), ElementsAre("run:blocker", "run:absorber", "run:after"));
  EXPECT_THAT(log.Starting("done:"), ElementsAre("done:blocker", "done:absorber", "done:absorbed", "done:after"));
}

struct HeadMergeCase {
  const char* label;
  DWORD headFlags;   // the first queued command
  DWORD behindFlags; // the command queued behind it
  HRESULT expected;  // posting a new command with COMMAND_FLAG_MERGE_AT_HEAD
};

class HeadMergeTest : public CommandMgrTest, public ::testing::WithParamInterface<HeadMergeCase> {};

// Flag 2 lets a queued command absorb only while it is first in the queue.
TEST_P(HeadMergeTest, FlagTwoMergesOnlyIntoTheHead) {
  const HeadMergeCase& row = GetParam();
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return blocker->running.load(); }));
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("head", row.headFlags))), S_OK);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("behind", row.behindFlags))), S_OK);
  EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand("new", COMMAND_FLAG_MERGE_AT_HEAD))), row.expected);
  gate.Set();
  ASSERT_TRUE(PumpUntil([&] { return !manager->IsBusy(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeadMergeTest,
    ::testing::Values(HeadMergeCase{"head_accepts", COMMAND_FLAG_MERGE_AT_HEAD, 0, E_PENDING},
                      HeadMergeCase{"only_second_would_accept", 0, COMMAND_FLAG_MERGE_AT_HEAD, S_OK},
                      HeadMergeCase{"second_accepts_anywhere", 0, COMMAND_FLAG_MERGE_ANYWHERE, E_PENDING}),
    [](const auto& info) { return std::string(info.param.label); });

// Flag 32 also offers the new command to the running command and to one that
// ran and awaits delivery. The running command reads its absorbed list while
// the owning thread merges into it.
TEST_F(CommandMgrTest, FlagThirtyTwoMergesIntoTheRunningCommand) {
  constexpr size_t kMerged = 50;
  TestSerialCommand* running = NewCommand("running", COMMAND_FLAGS_MERGE_RUNNING);
  running->gate = &gate;
  std::atomic<size_t> seen{0};
  running->whileRunning = [&](TestSerialCommand* self) {
    while (seen.load() < kMerged) seen = self->GetAbsorbed().size();
  };
  ASSERT_EQ(manager->ExecuteCommand(Owned(running)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return running->running.load(); }));
  gate.Set();  // now it spins over its absorbed list
  for (size_t i = 0; i < kMerged; ++i) {
    EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand("m" + std::to_string(i), COMMAND_FLAGS_MERGE_RUNNING))), E_PENDING);
  }
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:m49"); }));
  EXPECT_EQ(seen.load(), kMerged);
  EXPECT_EQ(log.Starting("run:").size(), 1u);  // the absorbed ones were passed over
}

TEST_F(CommandMgrTest, FlagThirtyTwoMergesIntoACommandAwaitingDelivery) {
  TestSerialCommand* ran = NewCommand("ran", COMMAND_FLAGS_MERGE_RUNNING);
  ASSERT_EQ(manager->ExecuteCommand(Owned(ran)), S_OK);
  // Its result message has been posted, so it waits in the delivery list.
  ASSERT_TRUE(WaitWithoutPumping(MessageWaiting));
  EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand("late", COMMAND_FLAGS_MERGE_RUNNING))), E_PENDING);
  EXPECT_EQ(ran->GetAbsorbed().size(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:late"); }));
  EXPECT_FALSE(log.Has("run:late"));
  EXPECT_THAT(log.Starting("done:"), ElementsAre("done:ran", "done:late"));
}

// A new command that must follow a queued one is offered only to commands
// queued behind it: merged into one ahead, it would run first.
TEST_F(CommandMgrTest, NoCommandAheadOfOneItMustFollowAbsorbsIt) {
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return blocker->running.load(); }));
  TestSerialCommand* ahead = NewCommand("ahead", COMMAND_FLAGS_ABSORB_AND_KEEP);
  TestSerialCommand* barrier = NewCommand("barrier");
  ASSERT_EQ(manager->ExecuteCommand(Owned(ahead)), S_OK);
  ASSERT_EQ(manager->ExecuteCommand(Owned(barrier)), S_OK);

  TestSerialCommand* first = NewCommand("first", COMMAND_FLAGS_ABSORB_AND_KEEP);
  first->mustFollow = [barrier](const CCommand& held) { return &held == barrier; };
  EXPECT_EQ(manager->ExecuteCommand(Owned(first)), S_OK);
  TestSerialCommand* second = NewCommand("second", COMMAND_FLAGS_ABSORB_AND_KEEP);
  second->mustFollow = first->mustFollow;
  EXPECT_EQ(manager->ExecuteCommand(Owned(second)), E_PENDING);
  EXPECT_TRUE(ahead->GetAbsorbed().empty());
  EXPECT_EQ(first->GetAbsorbed().size(), 1u);

  gate.Set();
  ASSERT_TRUE(PumpUntil([&] { return !manager->IsBusy(); }));
  EXPECT_THAT(log.Starting("run:"), ElementsAre("run:blocker", "run:ahead", "run:barrier", "run:first"));
}

// With flag 32 the running command is reached only when nothing queued is one
// the new command must follow.
TEST_F(CommandMgrTest, RunningCommandDoesNotAbsorbPastAQueuedOneTheNewMustFollow) {
  TestSerialCommand* running = NewCommand("running", COMMAND_FLAGS_MERGE_RUNNING);
  running->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(running)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return running->running.load(); }));
  TestSerialCommand* barrier = NewCommand("barrier");
  ASSERT_EQ(manager->ExecuteCommand(Owned(barrier)), S_OK);

  TestSerialCommand* late = NewCommand("late", COMMAND_FLAGS_MERGE_RUNNING);
  late->mustFollow = [barrier](const CCommand& held) { return &held == barrier; };
  EXPECT_EQ(manager->ExecuteCommand(Owned(late)), S_OK);
  EXPECT_TRUE(running->GetAbsorbed().empty());

  gate.Set();
  ASSERT_TRUE(PumpUntil([&] { return !manager->IsBusy(); }));
  EXPECT_THAT(log.Starting("run:"), ElementsAre("run:running", "run:barrier", "run:late"));
}

// The worker may end (a failed Execute) while a COMMAND_FLAG_MERGE_WITH_RUNNING merge runs without
// the queue's locks. The absorbed command then waits in the queue for the
// stop instead of being refused and deleted under its absorber.
TEST_F(CommandMgrTest, CommandMergedWhileTheWorkerEndsWaitsForTheStop) {
  TestSerialCommand* failing = NewCommand("failing");
  failing->gate = &gate;
  failing->executeResult = FALSE;
  ASSERT_EQ(manager->ExecuteCommand(Owned(failing)), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return failing->running.load(); }));
  TestSerialCommand* absorber = NewCommand("absorber", COMMAND_FLAGS_MERGE_RUNNING);
  ASSERT_EQ(manager->ExecuteCommand(Owned(absorber)), S_OK);
  absorber->beforeMerge = [&] {
    gate.Set();
    ASSERT_TRUE(WaitWithoutPumping([&] { return !serial->IsAcceptingCommands(); }));
  };
  EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand("absorbed", COMMAND_FLAGS_MERGE_RUNNING))), E_PENDING);
  EXPECT_FALSE(log.Has("deleted:absorbed"));
  ASSERT_EQ(absorber->GetAbsorbed().size(), 1u);
  manager->Stop();
  EXPECT_EQ(log.Count("deleted:absorbed"), 1u);
  EXPECT_FALSE(log.Has("done:absorbed"));
  // The failed command's error was never delivered: the stop frees it.
  EXPECT_EQ(log.Count("deleted:failing"), 1u);
}

// After the stop event, a command without COMMAND_FLAG_RUN_AT_STOP is
// delivered unrun and one with it still runs.
TEST_F(CommandMgrTest, StopEventPassesOverCommandsNotRunAtStop) {
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("plain"))), S_OK);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("keeper", COMMAND_FLAG_RUN_AT_STOP))), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return blocker->running.load(); }));
  manager->GetStopEvent()->Set();

  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:keeper"); }));
  EXPECT_THAT(log.Starting("run:"), ElementsAre("run:blocker", "run:keeper"));
  EXPECT_THAT(log.Starting("done:"), ElementsAre("done:blocker", "done:plain", "done:keeper"));
  // The worker has ended: the processor takes nothing more.
  ASSERT_TRUE(WaitWithoutPumping([&] { return !serial->IsAcceptingCommands(); }));
  EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand("refused"))), E_FAIL);
  EXPECT_TRUE(log.Has("deleted:refused"));
}

// Stop signals the stop event itself, so a worker ends at once, and releases
// what it still holds without calling back.
TEST_F(CommandMgrTest, StopReleasesHeldCommandsWithoutCompletion) {
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;  // ends when the stop event is set
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("queued"))), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return blocker->running.load(); }));

  manager->Stop();
  EXPECT_TRUE(log.Has("deleted:blocker"));
  EXPECT_TRUE(log.Has("deleted:queued"));
  EXPECT_TRUE(log.Starting("done:").empty());
  EXPECT_FALSE(log.Has("run:queued"));
  EXPECT_EQ(manager->GetStopEvent(), nullptr);
}

// An Execute answering FALSE ends the worker: the command goes to the error
// channel, and later posts are refused instead of waiting for ever.
TEST_F(CommandMgrTest, FailedExecuteEndsTheWorkerAndLaterPostsFail) {
  TestSerialCommand* failing = NewCommand("failing");
  failing->executeResult = FALSE;
  ASSERT_EQ(manager->ExecuteCommand(Owned(failing)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:failing"); }));
  EXPECT_EQ(observer.errors, 1);
  EXPECT_FALSE(log.Has("done:failing"));
  EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand("later"))), E_FAIL);
  EXPECT_TRUE(log.Has("deleted:later"));
}

TEST_F(CommandMgrTest, BusyAndKindPendingUntilDelivery) {
  TestSerialCommand* command = NewCommand("a");
  ASSERT_EQ(manager->ExecuteCommand(Owned(command)), S_OK);
  EXPECT_TRUE(manager->IsBusy());
  EXPECT_TRUE(manager->IsCommandKindPending(TEST_SERIAL_COMMAND_GUID));
  EXPECT_FALSE(manager->IsCommandKindPending(OTHER_SERIAL_COMMAND_GUID));
  // Ran but not delivered still counts.
  ASSERT_TRUE(WaitWithoutPumping(MessageWaiting));
  EXPECT_TRUE(manager->IsBusy());
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:a"); }));
  EXPECT_FALSE(manager->IsBusy());
  EXPECT_FALSE(manager->IsCommandKindPending(TEST_SERIAL_COMMAND_GUID));
}

}  // namespace
}  // namespace command_test

namespace command_test {
namespace {

// The queue holds as many commands as its semaphore counts; written out
// here, not taken from the queue, so a smaller queue fails these cases.
constexpr LONG kQueueMaximum = 0x10000;

// A bare serial command that counts its deletion.
class CountedCommand final : public CCommandShimT<CSerialCommand, TEST_SERIAL_COMMAND_GUID> {
 public:
  explicit CountedCommand(int* deleted) : deleted_(deleted) {}
  ~CountedCommand() override { ++*deleted_; }
  BOOL Execute() override { return TRUE; }
  HRESULT OnResult(HRESULT result) override { return result; }

 private:
  int* deleted_;
};

// Past the queue's maximum a post fails and its command comes back to the
// caller; it is not left in the queue for the worker to take.
TEST_F(CommandMgrTest, PostBeyondTheQueueMaximumFailsAndIsNotQueued) {
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return blocker->running.load(); }));
  int deleted = 0;
  for (LONG i = 0; i < kQueueMaximum; ++i) {
    ASSERT_EQ(manager->ExecuteCommand(std::make_unique<CountedCommand>(&deleted)), S_OK) << i;
  }
  auto refused = std::make_unique<CountedCommand>(&deleted);
  EXPECT_EQ(manager->ExecuteCommand(refused), E_FAIL);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(deleted, 0);
  refused.reset();
  manager->Stop();
  EXPECT_EQ(deleted, kQueueMaximum + 1);
}

// A bulk poster that asks for the queue's room, and waits for it by pumping
// when there is none, posts more than a full queue holds without a refusal.
TEST_F(CommandMgrTest, BulkPosterWaitsForRoomAndLosesNothing) {
  constexpr int kPosts = 100000;
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return blocker->running.load(); }));
  int deleted = 0;
  int waits = 0;
  for (int i = 0; i < kPosts; ++i) {
    if (manager->GetQueueRoom(SERIAL_COMMAND_GUID) == 0) {
      ++waits;
      gate.Set();  // the worker may drain now that the queue is full
      ASSERT_TRUE(manager->WaitForQueueRoom(SERIAL_COMMAND_GUID, kPumpTimeoutMs)) << i;
    }
    ASSERT_EQ(manager->ExecuteCommand(std::make_unique<CountedCommand>(&deleted)), S_OK) << i;
  }
  EXPECT_GE(waits, 1);
  ASSERT_TRUE(PumpUntil([&] { return !manager->IsBusy(); }));
  EXPECT_EQ(deleted, kPosts);
  EXPECT_EQ(manager->GetQueueRoom(OTHER_SERIAL_COMMAND_GUID), 0u);  // no such processor
  manager->Stop();
  EXPECT_EQ(manager->GetQueueRoom(SERIAL_COMMAND_GUID), 0u);
  EXPECT_FALSE(manager->WaitForQueueRoom(SERIAL_COMMAND_GUID, kPumpTimeoutMs));
}

// A command that must be queued after its merge (no COMMAND_FLAG_OWNED_BY_ABSORBER) is not merged
// into a full queue: its post fails and deletes it, and its would-be
// absorber must not keep a pointer to it.
TEST_F(CommandMgrTest, FullQueueTakesNoMergeOfACommandThatMustBeQueued) {
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return blocker->running.load(); }));
  TestSerialCommand* absorber = NewCommand("absorber", COMMAND_FLAG_MERGE_ANYWHERE);
  ASSERT_EQ(manager->ExecuteCommand(Owned(absorber)), S_OK);
  int deleted = 0;
  for (LONG i = 1; i < kQueueMaximum; ++i) {
    ASSERT_EQ(manager->ExecuteCommand(std::make_unique<CountedCommand>(&deleted)), S_OK) << i;
  }
  EXPECT_EQ(manager->ExecuteCommand(Owned(NewCommand("late", COMMAND_FLAG_MERGE_ANYWHERE))), E_FAIL);
  EXPECT_TRUE(log.Has("deleted:late"));
  EXPECT_TRUE(absorber->GetAbsorbed().empty());
  manager->Stop();  // frees the queued commands while `deleted` lives
}

// The statistics section tells queued commands from those awaiting delivery.
TEST_F(CommandMgrTest, StatisticsCountQueuedApartFromAwaitingDelivery) {
  CSectionMemory memory(u"SerialQueueStatisticsTest");
  ASSERT_TRUE(CreateStatisticsSection(memory));
  SetStatisticsMemory(&memory);
  auto* queue = static_cast<ULONGLONG*>(memory.GetSection(STAT_QUEUE));
  TestSerialCommand* blocker = NewCommand("blocker");
  blocker->gate = &gate;
  ASSERT_EQ(manager->ExecuteCommand(Owned(blocker)), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return blocker->running.load(); }));
  for (const char* name : {"a", "b", "c"}) ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand(name))), S_OK);
  EXPECT_EQ(queue[1], 3u);
  EXPECT_EQ(queue[2], 0u);
  EXPECT_EQ(queue[3], 4u);  // alive: the blocker too
  SetStatisticsMemory(nullptr);
}

// Shows when Stop has given up waiting and told the worker to abort.
class AbortWatchedProcessor final : public CSerialCommandProcessor {
 public:
  using CSerialCommandProcessor::CSerialCommandProcessor;
  using CSerialCommandProcessor::IsAborting;
};

// A worker that ends on the abort flag leaves the command it had just taken;
// Stop frees it, and the processor is idle again for a restart. (Slow: Stop
// waits its full 5000 ms before it aborts.)
TEST_F(CommandMgrTest, AbortedWorkerLeavesNothingBehind) {
  CCommandMgr own(&driver);
  auto* watched = AddNewProcessor<AbortWatchedProcessor>(own, &SERIAL_COMMAND_GUID);
  ASSERT_NE(watched, nullptr);
  ASSERT_TRUE(own.Start());
  TestSerialCommand* stubborn = NewCommand("stubborn");
  stubborn->whileRunning = [&](TestSerialCommand*) {
    while (!watched->IsAborting()) std::this_thread::yield();  // deaf to the stop event
  };
  ASSERT_EQ(own.ExecuteCommand(Owned(stubborn)), S_OK);
  ASSERT_EQ(own.ExecuteCommand(Owned(NewCommand("next"))), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return stubborn->running.load(); }));
  own.Stop();
  EXPECT_TRUE(log.Has("deleted:stubborn"));
  EXPECT_TRUE(log.Has("deleted:next"));
  EXPECT_FALSE(log.Has("run:next"));
  EXPECT_TRUE(watched->IsIdle());
}

// A worker that Stop had to let go may still use its queue and channels:
// neither a later Stop nor a restart may free or replace them under it.
// (Slow: Stop waits 5000 + 5000 ms. What the let-go worker holds is leaked on
// purpose, so leak detection is off for this case.)
TEST_F(CommandMgrTest, ProcessorWhoseWorkerWasLetGoIsNotRestarted) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  CCommandMgr own(&driver);
  auto* processor = AddNewProcessor<CSerialCommandProcessor>(own, &SERIAL_COMMAND_GUID);
  ASSERT_NE(processor, nullptr);
  ASSERT_TRUE(own.Start());
  tessary::platform::Event release(tessary::platform::EventReset::kManual);
  TestSerialCommand* hung = NewCommand("hung");
  hung->whileRunning = [&](TestSerialCommand*) { release.Wait(INFINITE); };
  ASSERT_EQ(own.ExecuteCommand(Owned(hung)), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return hung->running.load(); }));
  own.Stop();
  ASSERT_TRUE(processor->WorkerDetached());
  EXPECT_FALSE(own.Start());
  own.Stop();
  EXPECT_FALSE(log.Has("deleted:hung"));  // still the worker's
  release.Set();
  // The worker finishes its command and ends on the stop event it knew.
  EXPECT_TRUE(WaitWithoutPumping([] { return tessary::platform::Thread::DetachedRunningCount() == 0; }));
}

}  // namespace
}  // namespace command_test
