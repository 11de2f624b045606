#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "foundation/command/SimpleSingleThreadFreeCommandT.h"
#include "foundation/command/SimpleTimerFreeCommandT.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tests/foundation/command/CommandTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace command_test {
namespace {

using ::testing::ElementsAre;

// A callback on the test's stack that records each completion and the thread
// it arrived on.
class RecordingCallback final : public ITestDoneCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ITestDoneCallback) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ITestDoneCallback*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT OnDone(IUnknown*, HRESULT result, DWORD cookie) override {
    results.push_back(result);
    cookies.push_back(cookie);
    onOwningThread = onOwningThread && GetCurrentThreadId() == owner;
    if (onDone) onDone();
    return S_OK;
  }

  ULONG references = 0;
  std::vector<HRESULT> results;
  std::vector<DWORD> cookies;
  bool onOwningThread = true;
  const DWORD owner = GetCurrentThreadId();
  std::function<void()> onDone;
};

inline constexpr GUID POLL_COMMAND_GUID = tessary::platform::MakeGuid("{3F1B2C4D-5E6F-4A8B-9C0D-1E2F3A4B5C6D}");
inline constexpr GUID WORK_COMMAND_GUID = tessary::platform::MakeGuid("{3F1B2C4D-5E6F-4A8B-9C0D-1E2F3A4B5C6E}");
inline constexpr HRESULT kTimedOut = MakeHresult(0x84000015);

// Polls `answer` (E_PENDING: not yet) every `interval` ms; `ticks` counts the
// checks made by its timer.
using PollCommandBase =
    CSimpleTimerFreeCommandCallbackT<POLL_COMMAND_GUID, ITestDoneCallback, &ITestDoneCallback::OnDone>;

class PollCommand final : public PollCommandBase {
 public:
  PollCommand(std::string name, Log* log, UINT interval, DWORD timeout, HRESULT first = E_PENDING)
      : PollCommandBase(interval, timeout), name_(std::move(name)), log_(log), first_(first) {}
  ~PollCommand() override { log_->Add("deleted:" + name_); }

  HRESULT FirstCheck() override { return first_; }
  HRESULT Check() override {
    ++ticks;
    if (duringCheck) duringCheck();
    return answer;
  }
  HRESULT GetTimeoutResult() override { return kTimedOut; }

  HRESULT answer = E_PENDING;
  int ticks = 0;
  std::function<void()> duringCheck;

 private:
  const std::string name_;
  Log* const log_;
  const HRESULT first_;
};

// Runs `work` on a thread of its own.
class WorkCommand final : public CSimpleSingleThreadFreeCommandCallbackT<WORK_COMMAND_GUID, ITestDoneCallback,
                                                                          &ITestDoneCallback::OnDone> {
 public:
  WorkCommand(std::string name, Log* log, std::function<HRESULT(WorkCommand*)> work)
      : name_(std::move(name)), log_(log), work_(std::move(work)) {}
  ~WorkCommand() override { log_->Add("deleted:" + name_); }

  HRESULT DoWork() override { return work_(this); }
  void Cleanup() override {
    log_->Add("cleanup:" + name_);
    WorkCommand::CCommandCompletionT::Cleanup();
  }

 private:
  const std::string name_;
  Log* const log_;
  std::function<HRESULT(WorkCommand*)> work_;
};

class FreeCommandTest : public CommandMgrTest {
 protected:
  CFreeCommandProcessor& free() { return *manager->GetFreeCommandProcessor(); }

  template <class Command>
  Command* Post(Command* command, HRESULT expected = S_OK) {
    EXPECT_TRUE(command->SetCallback(&callback, nullptr, 7));
    EXPECT_EQ(manager->ExecuteCommand(Owned(command)), expected);
    return command;
  }

  RecordingCallback callback;
};

// One window timer per distinct interval, shared, and killed with its last user.
TEST_F(FreeCommandTest, TimerCommandsShareOneWindowTimerPerInterval) {
  PollCommand* first = Post(new PollCommand("first", &log, 20, 0));
  PollCommand* second = Post(new PollCommand("second", &log, 20, 0));
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 1u);
  PollCommand* third = Post(new PollCommand("third", &log, 10, 0));
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 2u);
  EXPECT_EQ(free().GetRunningCount(), 3u);

  first->answer = S_OK;
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:first"); }));
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 2u);
  second->answer = S_FALSE;
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:second"); }));
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 1u);
  third->answer = E_ABORT;
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:third"); }));
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 0u);
  EXPECT_THAT(callback.results, ElementsAre(S_OK, S_FALSE, E_ABORT));
  EXPECT_THAT(callback.cookies, ElementsAre(7u, 7u, 7u));
  EXPECT_THAT(observer.results, ElementsAre(S_OK, S_FALSE, E_ABORT));
  EXPECT_TRUE(callback.onOwningThread);
  EXPECT_EQ(callback.references, 0u);
}

// A timer command still polling keeps the manager busy, with no serial
// command anywhere; it stops being busy once the command completes.
TEST_F(FreeCommandTest, RunningFreeCommandKeepsTheManagerBusy) {
  PollCommand* command = Post(new PollCommand("poll", &log, 10, 0));
  ASSERT_TRUE(serial->IsIdle());
  EXPECT_TRUE(manager->IsBusy());
  command->answer = S_OK;
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:poll"); }));
  EXPECT_FALSE(manager->IsBusy());
}

struct TimeoutCase {
  const char* label;
  ULONGLONG startTick;
};

class TimeoutTest : public FreeCommandTest, public ::testing::WithParamInterface<TimeoutCase> {};

// The deadline passes exactly once, also when the 32-bit tick wraps on the
// way (an unsigned compare would time out at once there).
TEST_P(TimeoutTest, TimesOutOnceWhenTheDeadlinePasses) {
  tessary::platform::ManualClock clock(GetParam().startTick);
  tessary::platform::ScopedClock installed(clock);
  int ticks = 0;
  PollCommand* command = new PollCommand("poll", &log, 10, 30000);
  command->duringCheck = [&] { ++ticks; };
  Post(command);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3 || !callback.results.empty(); }));
  EXPECT_TRUE(callback.results.empty());

  clock.Advance(30000);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:poll"); }));
  EXPECT_THAT(callback.results, ElementsAre(kTimedOut));
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, TimeoutTest,
                         ::testing::Values(TimeoutCase{"ordinary", 1000},
                                           TimeoutCase{"tick_wraps", 0xFFFFFFFFull - 5000}),
                         [](const auto& info) { return std::string(info.param.label); });

// A check that pumps messages may see its own deadline pass in a nested
// tick; the outer tick then completes the command, which must not stay
// running without a timer.
TEST_F(FreeCommandTest, DeadlinePassedInANestedTickCompletesTheCommand) {
  tessary::platform::ManualClock clock(1000);
  tessary::platform::ScopedClock installed(clock);
  PollCommand* command = new PollCommand("nested", &log, 10, 30000);
  bool nested = false;
  command->duringCheck = [&] {
    if (nested) return;
    nested = true;
    clock.Advance(30000);
    PumpUntil([&] { return !callback.results.empty(); });
  };
  Post(command);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:nested"); }));
  EXPECT_THAT(callback.results, ElementsAre(kTimedOut));
  EXPECT_EQ(free().GetRunningCount(), 0u);
  EXPECT_THAT(observer.results, ElementsAre(kTimedOut));
}

// A first check that decides calls back inside ExecuteCommand, which answers
// S_FALSE: the command has already been deleted. A failing one calls nobody.
TEST_F(FreeCommandTest, FirstCheckDecidesAtPosting) {
  Post(new PollCommand("done", &log, 10, 0, S_OK), S_FALSE);
  EXPECT_TRUE(log.Has("deleted:done"));
  EXPECT_THAT(callback.results, ElementsAre(S_OK));

  Post(new PollCommand("failed", &log, 10, 0, E_ACCESSDENIED), E_ACCESSDENIED);
  EXPECT_TRUE(log.Has("deleted:failed"));
  EXPECT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(free().GetRunningCount(), 0u);
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 0u);
}

// A command completed during the tick of an earlier command of the same
// timer is not ticked itself.
TEST_F(FreeCommandTest, CommandCompletedEarlierInATickIsNotTicked) {
  PollCommand* earlier = Post(new PollCommand("earlier", &log, 10, 0));
  PollCommand* later = Post(new PollCommand("later", &log, 10, 0));
  earlier->duringCheck = [&] {
    if (later != nullptr) {
      EXPECT_TRUE(later->Complete(S_OK));
    }
    later = nullptr;
  };
  earlier->answer = S_OK;
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:earlier"); }));
  EXPECT_TRUE(log.Has("deleted:later"));
  EXPECT_EQ(log.Entries().front(), "deleted:later");
}

TEST_F(FreeCommandTest, CompletingWithAllOnesTellsTheObserverNothing) {
  PollCommand* command = Post(new PollCommand("quiet", &log, 10, 0));
  EXPECT_TRUE(free().CompleteCommand(command, MakeHresult(0xFFFFFFFF)));
  EXPECT_TRUE(log.Has("deleted:quiet"));
  EXPECT_TRUE(observer.results.empty());
  EXPECT_EQ(observer.errors, 0);
}

TEST_F(FreeCommandTest, WindowTimerIsSetAgainAfterStopAll) {
  PollCommand* before = Post(new PollCommand("before", &log, 10, 0));
  free().GetTimerMgr().StopAll();
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 0u);
  PollCommand* after = Post(new PollCommand("after", &log, 10, 0));
  EXPECT_EQ(free().GetTimerMgr().GetWindowTimerCount(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return after->ticks >= 2; }));
  EXPECT_EQ(before->ticks, 0);
}

TEST_F(FreeCommandTest, ThreadCommandResultArrivesOnTheOwningThread) {
  DWORD workThread = 0;
  Post(new WorkCommand("work", &log, [&](WorkCommand*) {
    workThread = GetCurrentThreadId();
    return MakeHresult(0x84000031);
  }));
  EXPECT_TRUE(manager->IsCommandKindPending(THREAD_FREE_COMMAND_GUID));
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:work"); }));
  EXPECT_THAT(callback.results, ElementsAre(MakeHresult(0x84000031)));
  EXPECT_TRUE(callback.onOwningThread);
  EXPECT_NE(workThread, GetCurrentThreadId());
  EXPECT_EQ(free().GetRunningCount(), 0u);
  // Cleanup runs once the thread has ended, before the command goes.
  EXPECT_THAT(log.Entries(), ElementsAre("cleanup:work", "deleted:work"));
}

TEST_F(FreeCommandTest, UnexpectedResultGoesToTheErrorChannelWithoutCallback) {
  Post(new WorkCommand("broken", &log, [](WorkCommand*) { return E_UNEXPECTED; }));
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:broken"); }));
  EXPECT_TRUE(callback.results.empty());
  EXPECT_EQ(observer.errors, 1);
}

// Stop aborts the running thread commands and deletes them without calling back.
TEST_F(FreeCommandTest, AbortedThreadCommandNeverCallsBack) {
  std::atomic<bool> started{false};
  std::atomic<bool> sawAbort{false};
  Post(new WorkCommand("long", &log, [&](WorkCommand* self) {
    started = true;
    sawAbort = self->GetAbortEvent()->Wait(kPumpTimeoutMs) == WAIT_OBJECT_0;
    return S_OK;
  }));
  ASSERT_TRUE(WaitWithoutPumping([&] { return started.load(); }));
  manager->Stop();
  EXPECT_TRUE(sawAbort.load());
  EXPECT_TRUE(log.Has("deleted:long"));
  tessary::platform::PumpPendingMessages();
  EXPECT_TRUE(callback.results.empty());
}

// A callback may stop the manager (a client that uninitialises when its
// operation completes). The command being delivered is deleted once, by its
// delivery; the other running commands by the stop.
TEST_F(FreeCommandTest, StopFromAThreadCommandsCallbackDeletesEachCommandOnce) {
  std::atomic<bool> otherStarted{false};
  Post(new WorkCommand("other", &log, [&](WorkCommand* self) {
    otherStarted = true;
    self->GetAbortEvent()->Wait(kPumpTimeoutMs);
    return S_OK;
  }));
  ASSERT_TRUE(WaitWithoutPumping([&] { return otherStarted.load(); }));
  callback.onDone = [&] { manager->Stop(); };
  Post(new WorkCommand("stopper", &log, [](WorkCommand*) { return S_OK; }));
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:stopper"); }));
  EXPECT_EQ(log.Count("deleted:stopper"), 1u);
  EXPECT_EQ(log.Count("deleted:other"), 1u);
  EXPECT_THAT(callback.results, ElementsAre(S_OK));
}

// The same from a timer command's callback, during a tick that still has
// another command of the shared timer to call: the ticking command completes
// after the stop, and the other, deleted by the stop, is not ticked.
TEST_F(FreeCommandTest, StopFromATimerCommandsCallbackEndsTheTick) {
  PollCommand* stopper = Post(new PollCommand("stopper", &log, 10, 0));
  PollCommand* waiting = Post(new PollCommand("waiting", &log, 10, 0));
  callback.onDone = [&] { manager->Stop(); };
  stopper->answer = S_OK;
  waiting->answer = S_FALSE;
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:stopper"); }));
  EXPECT_EQ(log.Count("deleted:stopper"), 1u);
  EXPECT_EQ(log.Count("deleted:waiting"), 1u);
  EXPECT_THAT(callback.results, ElementsAre(S_OK));
  EXPECT_EQ(free().GetRunningCount(), 0u);
}

// A thread command deaf to its abort is let go at the stop; when its work
// ends later, the manager may be gone, so it must post nothing, and the stop
// event it may poll stays alive. (The command and the event are leaked on
// purpose with the thread, so leak detection is off here.)
TEST_F(FreeCommandTest, ThreadCommandLetGoAtStopPostsNothingLater) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  auto own = std::make_unique<CCommandMgr>(&driver);
  ASSERT_TRUE(own->Start());
  tessary::platform::Event release(tessary::platform::EventReset::kManual);
  std::atomic<bool> started{false};
  auto* deaf = new WorkCommand("deaf", &log, [&](WorkCommand* self) {
    tessary::platform::Event* stop = self->GetProcessor()->GetStopEvent();  // a command may poll it
    started = true;
    release.Wait(INFINITE);
    stop->Wait(0);
    return S_OK;
  });
  ASSERT_EQ(own->ExecuteCommand(Owned(deaf)), S_OK);
  ASSERT_TRUE(WaitWithoutPumping([&] { return started.load(); }));
  own->Stop();  // waits kThreadWaitMs, then lets it go
  own.reset();
  release.Set();
  deaf->WaitForThread(kPumpTimeoutMs);  // a thread still held by the command
  EXPECT_TRUE(WaitWithoutPumping([] { return tessary::platform::Thread::DetachedRunningCount() == 0; }));
  EXPECT_FALSE(log.Has("deleted:deaf"));
}

}  // namespace
}  // namespace command_test
