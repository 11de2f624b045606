// The adapter's queue: one worker, duplicate periodic queries dropped while
// an equal one waits, results on the owning thread in order, the crash hook,
// and what happens to posts once the worker has ended.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/engine/AQDLTaskManager.h"
#include "platform/message/MessageWindow.h"
#include "platform/thread/ThreadId.h"
#include "tests/kernel/engine/EngineTestSupport.h"

namespace tessary::test {
namespace {

namespace adapter = QzTessary;

struct Seen {
  std::string label;
  int result;
  uint32_t skipped;
  DWORD thread;
};

std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

void Record(void* user, int result, uint32_t skipped) {
  Log().push_back({static_cast<const char*>(user), result, skipped, GetCurrentThreadId()});
}

int OnGlobal(int result, uint32_t skipped, const QZGlobalStat*, void* user) {
  Record(user, result, skipped);
  return 0;
}
int OnTask(uint32_t, int result, uint32_t skipped, const QZTaskInfo*, const QZTaskFlow*,
           const QZTaskIndex*, void* user) {
  Record(user, result, skipped);
  return 0;
}
int OnBtTask(uint32_t, int result, uint32_t skipped, const QZTaskInfo*,
             const QZBTSubFileInfoList*, const tagQZBTSubFileExtraInfoList*, void* user) {
  Record(user, result, skipped);
  return 0;
}
int OnIndex(uint32_t, int, int result, uint32_t skipped, const QZTaskIndex*, void* user) {
  Record(user, result, skipped);
  return 0;
}
int OnNull(void* user) {
  Record(user, 0, 0);
  return 0;
}

std::vector<std::string> Labels() {
  std::vector<std::string> labels;
  for (const Seen& seen : Log()) labels.push_back(seen.label + (seen.skipped ? "~" : ""));
  return labels;
}

// What the test hook below saw and is to answer.
std::atomic<int> g_hookCalls{0};
std::atomic<DWORD> g_hookThread{0};
std::atomic<int> g_hookAnswer{-1};

class EngineQueueTest : public EngineTest {
 protected:
  // Each test reads the deliveries of its own posts only, and installs the
  // hook it means to test.
  void SetUp() override {
    Log().clear();
    g_hookCalls = 0;
    g_hookAnswer = -1;
    adapter::AQDL_SetIdleHook(nullptr);
    EngineTest::SetUp();
  }
  // Holds the worker inside an engine call, so later posts wait in the queue.
  void HoldWorker() {
    ASSERT_EQ(engine_.Control(kBrevixHoldCalls, 0, 0, "QZ_SetCacheSize"), 0);
    adapter::AQDL_SetCacheSize(1);
    ASSERT_EQ(engine_.Control(kBrevixWaitHeld, 0, kPumpTimeoutMs), 1);
  }
  void ReleaseWorker() { ASSERT_EQ(engine_.Control(kBrevixReleaseCalls), 0); }

  uint32_t CreateTask(const char16_t* name) {
    uint32_t id = 0;
    // Never started, so nothing is written below the folder.
    adapter::AQDL_CreateP2spTask(u"http://example.test/file", u"", u"", u"/nonexistent", name, &id);
    return id;
  }
};

TEST_F(EngineQueueTest, EqualQueriesAreDroppedOnlyWhileOneWaits) {
  uint32_t five = CreateTask(u"five");
  uint32_t six = CreateTask(u"six");
  Drain();
  ASSERT_EQ(engine_.Control(kBrevixHoldCalls, 0, 0, "QZ_QueryGlobalStat"), 0);
  adapter::AQDL_QueryGlobalInfo(OnGlobal, const_cast<char*>("global taken"));
  ASSERT_EQ(engine_.Control(kBrevixWaitHeld, 0, kPumpTimeoutMs), 1);
  // The worker holds the first global query; only waiting ones count.
  adapter::AQDL_QueryGlobalInfo(OnGlobal, const_cast<char*>("global waits"));
  adapter::AQDL_QueryGlobalInfo(OnGlobal, const_cast<char*>("global again"));
  adapter::AQDL_QueryTaskInfo(five, OnTask, const_cast<char*>("task 5"));
  adapter::AQDL_QueryTaskInfo(six, OnTask, const_cast<char*>("task 6"));
  adapter::AQDL_QueryTaskInfo(five, OnTask, const_cast<char*>("task 5 again"));
  adapter::AQDL_QueryBTTaskInfo(five, OnBtTask, const_cast<char*>("bt 5"));
  adapter::AQDL_QueryTaskIndex(five, 0, OnIndex, const_cast<char*>("index 5/0"));
  adapter::AQDL_QueryTaskIndex(five, 1, OnIndex, const_cast<char*>("index 5/1"));
  adapter::AQDL_QueryTaskIndex(five, 0, OnIndex, const_cast<char*>("index 5/0 again"));
  adapter::AQDL_Null(OnNull, const_cast<char*>("end"));
  ReleaseWorker();
  ASSERT_TRUE(PumpUntil([] { return !Log().empty() && Log().back().label == "end"; }));
  // Rejected commands are delivered at once, ahead of those still queued.
  EXPECT_EQ(Labels(), (std::vector<std::string>{
                          "global again~", "task 5 again~", "index 5/0 again~", "global taken",
                          "global waits", "task 5", "task 6", "bt 5", "index 5/0", "index 5/1",
                          "end"}));
  for (const Seen& seen : Log()) {
    if (seen.skipped) {
      EXPECT_EQ(seen.result, 0) << seen.label;
    }
  }
}

TEST_F(EngineQueueTest, ResultsArriveOnTheOwningThreadInPostingOrder) {
  static const char* const kLabels[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (const char* label : kLabels) {
    adapter::AQDL_SetUploadSpeedLimit(1);
    adapter::AQDL_Null(OnNull, const_cast<char*>(label));
  }
  ASSERT_TRUE(PumpUntil([] { return Log().size() == 10; }));
  for (size_t i = 0; i < Log().size(); ++i) {
    EXPECT_EQ(Log()[i].label, kLabels[i]);
    EXPECT_EQ(Log()[i].thread, GetCurrentThreadId());
  }
}

TEST_F(EngineQueueTest, InitDropsWhatWaitsAndRunsBeforeLaterPosts) {
  uint32_t task = CreateTask(u"t");
  Drain();
  HoldWorker();
  adapter::AQDL_QueryTaskInfo(task, OnTask, const_cast<char*>("queued query"));
  adapter::AQDL_QueryGlobalInfo(OnGlobal, const_cast<char*>("queued global"));
  Delivery init;
  adapter::AQDL_Init("", nullptr, RecordInit, &init);
  adapter::AQDL_QueryTaskInfo(task, OnTask, const_cast<char*>("after init"));
  ReleaseWorker();
  ASSERT_TRUE(PumpUntil([] { return Log().size() == 3; }));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"queued query~", "queued global~", "after init"}));
  EXPECT_TRUE(init.delivered);
  EXPECT_EQ(init.result, 0);
  EXPECT_EQ(Log()[2].result, kBrevixErrorUnknownTask) << "the new instance lacks the old task";
  adapter::CommandProcessor& queue = adapter::AQDLCommandProcessor::Instance();
  queue.DiscardAll();  // an empty queue: nothing is delivered
  Drain();
  EXPECT_EQ(Log().size(), 3u);
}

// The hook as the kernel plugs it in: it hands the decision to the owning
// thread and waits for the answer.

int TestHook(int a, int b) {
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  g_hookThread = GetCurrentThreadId();
  ++g_hookCalls;
  while (g_hookAnswer.load() == -1) std::this_thread::yield();
  return g_hookAnswer.load();
}

TEST_F(EngineQueueTest, EngineGoneReachesTheHookWhichLetsTheWorkerGoOn) {
  adapter::AQDL_SetIdleHook(TestHook);
  uint32_t task = CreateTask(u"t");
  ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_QueryTaskInfo"), 0);
  adapter::AQDL_QueryTaskInfo(task, OnTask, const_cast<char*>("crashing query"));
  ASSERT_TRUE(PumpUntil([] { return g_hookCalls.load() == 1 && Log().size() == 1; }));
  EXPECT_EQ(Log()[0].result, kEngineResultGone) << "delivered before the hook's answer";
  EXPECT_NE(g_hookThread.load(), GetCurrentThreadId()) << "the hook runs on the worker";
  // The owning thread restarts the engine, then answers.
  Delivery init;
  adapter::AQDL_Init("", nullptr, RecordInit, &init);
  g_hookAnswer = 1;
  ASSERT_TRUE(PumpUntil([&] { return init.delivered; }));
  EXPECT_EQ(init.result, 0);
  adapter::AQDL_QueryGlobalInfo(OnGlobal, const_cast<char*>("after restart"));
  ASSERT_TRUE(PumpUntil([] { return Log().size() == 2; }));
  EXPECT_EQ(Log()[1].result, 0);
  EXPECT_EQ(Log()[1].skipped, 0u);
}

TEST_F(EngineQueueTest, DestroyingTheResultWindowEndsItsThreadsLoop) {
  ASSERT_TRUE(DestroyWindow(adapter::AQDL_GetResultWindow()));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 0u);
}

// What befell a traced command; shared, since a command the waiter gave up
// on may still be delivered or freed later.
struct Trace {
  std::atomic<int> delivered{0};
  std::atomic<int> freed{0};
};

// Counts its delivery and its free, which may happen on the worker.
class TracedCommand final : public adapter::Command {
 public:
  explicit TracedCommand(std::shared_ptr<Trace> trace) : trace_(std::move(trace)) {}
  ~TracedCommand() override { ++trace_->freed; }
  bool Execute() override { return true; }
  void DeliverResult(uint32_t) override { ++trace_->delivered; }

 private:
  const std::shared_ptr<Trace> trace_;
};

// Posts one traced command and pumps until it is freed; its deliveries, or
// -1 when it never is.
int DeliveriesBeforeTheFree() {
  auto trace = std::make_shared<Trace>();
  adapter::AQDL_PostCommand(std::make_unique<TracedCommand>(trace));
  if (!PumpUntil([&] { return trace->freed.load() == 1; })) return -1;
  return trace->delivered.load();
}

// The result message holds a command from the worker to its delivery, which
// frees it; with the window gone the worker frees it undelivered.
TEST_F(EngineQueueTest, ResultMessageHoldsTheCommandUntilItsDelivery) {
  EXPECT_EQ(DeliveriesBeforeTheFree(), 1);
}

TEST_F(EngineQueueTest, CommandDoneAfterTheResultWindowWentIsFreedUndelivered) {
  ASSERT_TRUE(DestroyWindow(adapter::AQDL_GetResultWindow()));
  EXPECT_EQ(DeliveriesBeforeTheFree(), 0);
}

TEST(EngineQueueFirstUseTest, ConcurrentFirstUseMakesOneQueue) {
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::vector<adapter::AQDLCommandProcessor*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // All start together, so the first uses overlap.
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      seen[t] = &adapter::AQDLCommandProcessor::Instance();
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
}

struct EndCase {
  const char* label;
  bool withHook;
};

void PrintTo(const EndCase& row, std::ostream* out) { *out << row.label; }

class EngineWorkerEndTest : public EngineQueueTest,
                            public testing::WithParamInterface<EndCase> {};

TEST_P(EngineWorkerEndTest, PostsAfterTheWorkerEndedCompleteAtOnceAsSkipped) {
  if (GetParam().withHook) {
    g_hookAnswer = 0;  // the kernel vetoes the restart
    adapter::AQDL_SetIdleHook(TestHook);
  }
  HoldWorker();
  ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_QueryGlobalStat"), 0);
  adapter::AQDL_QueryGlobalInfo(OnGlobal, const_cast<char*>("crashing query"));
  adapter::AQDL_QueryTaskIndex(0, 0, OnIndex, const_cast<char*>("left in the queue"));
  ReleaseWorker();
  ASSERT_TRUE(PumpUntil([] { return Log().size() == 2; }));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"crashing query", "left in the queue~"}));
  EXPECT_EQ(g_hookCalls.load(), GetParam().withHook ? 1 : 0);

  adapter::AQDL_StartWorker();  // no second worker in a process
  EXPECT_TRUE(adapter::AQDL_IsWorkerStarted());
  int callsBefore = static_cast<int>(engine_.Control(kBrevixCallCount, 0, 0, "QZ_QueryGlobalStat"));
  adapter::AQDL_QueryGlobalInfo(OnGlobal, const_cast<char*>("later query"));
  adapter::AQDL_Null(OnNull, const_cast<char*>("later null"));  // its callback has no flag
  ASSERT_TRUE(PumpUntil([] { return Log().size() == 4; }));
  EXPECT_EQ(Labels()[2], "later query~");
  EXPECT_EQ(Labels()[3], "later null");
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_QueryGlobalStat"), callsBefore);
}

INSTANTIATE_TEST_SUITE_P(Ends, EngineWorkerEndTest,
                         testing::Values(EndCase{"vetoed by the hook", true},
                                         EndCase{"no hook", false}),
                         [](const auto& info) { return info.param.withHook ? "Veto" : "NoHook"; });

}  // namespace
}  // namespace tessary::test
