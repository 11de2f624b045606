#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message/MessageLoop.h"
#include "task/CTaskExtra.h"
#include "tessary/ResultCodes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/task/basic/TaskTestFixture.h"
#include "tests/task/start/RecordingCallback.h"

namespace tessary::test {
namespace {

using namespace QzTessary;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr DWORD kPumpTimeoutMs = 20000;
constexpr int32_t kEngineId = 5;
constexpr HRESULT kEngineRefused = MakeHresult(0x80040002);

// A main object whose engine task creation is scripted, as the engine's
// create answers it: the handle stored and the references taken.
class EngineTestTask final : public TestTask {
 public:
  HRESULT PrepareEngineTask(int32_t&) override {
    ++engineCreates;
    if (FAILED(createResult)) return createResult;
    if (!HasEngineTask()) AttachEngineTask(kEngineId);
    return createResult;
  }
  HRESULT createResult = S_OK;
  int engineCreates = 0;
};

class TaskStartTest : public TaskTestFixture {
 protected:
  void SetUp() override {
    TaskTestFixture::SetUp();
    StartCommandManager();
    savePath_ = std::u16string(MakeTempDir("task-start").u16string()) + u"/";
  }
  void TearDown() override {
    StopCommandManager();
    for (auto& other : others_) DropEngineTask(other.Get());
    DropEngineTask(basic_.Get());
    TaskTestFixture::TearDown();
  }
  // Also drops the poll hook: the main object's shutdown polls once more.
  static void DropEngineTask(CTaskBasic* basic) {
    auto* main = basic != nullptr ? static_cast<EngineTestTask*>(basic->GetMain()) : nullptr;
    if (main == nullptr) return;
    main->onEngineQuery = nullptr;
    main->DeleteInEngine();
  }
  // `basic` at the full level with `status`.
  EngineTestTask* Load(CTaskBasic* basic, uint32_t status) {
    auto* main = new EngineTestTask;
    main->data.Flags |= TaskMainData::kCommitted;
    main->data.SavePath = savePath_;
    basic->SetMain(main);
    main->SetExtra(new TestTaskExtra);
    basic->SetStatusField(status);
    return main;
  }
  // Another top-level task in the cache with `status`, running in the
  // engine.
  CTaskBasic* AddCachedTask(uint64_t id, uint32_t status) {
    platform::ComPtr<CTaskBasic>& other = others_.emplace_back();
    EXPECT_EQ(CTaskBasic::Create(other), S_OK);
    other->SetTaskId(id);
    Load(other.Get(), status)->AttachEngineTask(kEngineId + static_cast<int32_t>(id));
    EXPECT_TRUE(taskMgr_.GetTaskCache().RegisterTask(other.Get()));
    return other.Get();
  }
  // The engine poll reports the start at its `n`th call.
  void PollStartsAt(EngineTestTask* main, int n) {
    main->onEngineQuery = [this, main, n] {
      if (main->engineQueries >= n && basic_->GetStatusValue() == TS_StartPending) basic_->SetStatus(TS_Started);
    };
  }
  HRESULT Start(BOOL force = FALSE) { return basic_->Start(force, &callback_, kCookie); }
  bool PumpUntilCalledBack(size_t count) {
    return platform::RunUntil([&] { return callback_.results.size() >= count; }, kPumpTimeoutMs) &&
           platform::RunUntil([&] { return commandMgr_.GetFreeCommandProcessor()->GetRunningCount() == 0; },
                              kPumpTimeoutMs);
  }

  std::u16string savePath_;
  std::vector<platform::ComPtr<CTaskBasic>> others_;
  RecordingCallback callback_;
};

// What a start decides without reaching the engine, by the task's state:
// the answer, the status left and the callbacks heard (a refusal only
// answers). Guards a seeding task restarted (its upload ended), a start of
// a task being destroyed, a queued task started without force, and a
// start that loses its callback.
TEST_F(TaskStartTest, StartDecidesAtOnceByState) {
  enum Level { kBasic, kFull, kFullPreDownload, kFullWithEngineTask };
  struct Row {
    const char* label;
    uint32_t status;
    Level level;
    BOOL force;
    HRESULT result;
    uint32_t after;
    std::vector<HRESULT> callbacks;
  } rows[] = {
      {"succeeded", TS_Succeeded, kFull, FALSE, S_FALSE, TS_Succeeded, {KRN_E_TASK_COMPLETED}},
      {"seeding", TS_Seeding, kFull, FALSE, S_FALSE, TS_Seeding, {KRN_E_TASK_COMPLETED}},
      {"started", TS_Started, kFull, FALSE, S_FALSE, TS_Started, {S_OK}},
      {"stop pending", TS_StopPending, kFull, FALSE, KRN_E_TASK_PENDING, TS_StopPending, {}},
      {"under destruction", kTaskStatusUnderDestruction, kFull, TRUE, KRN_E_INVALID_STATE,
       kTaskStatusUnderDestruction, {}},
      {"pre-download", TS_Stopped, kFullPreDownload, FALSE, KRN_E_TASK_PREDOWNLOADING, TS_Stopped, {}},
      {"queued, unforced", TS_StartWaiting, kFull, FALSE, S_FALSE, TS_StartWaiting, {KRN_E_TASK_WAITING}},
      {"queued with engine task, forced", TS_StartWaiting, kFullWithEngineTask, TRUE, KRN_E_TASK_PENDING,
       TS_StartWaiting, {}},
      {"below the full level", TS_Stopped, kBasic, FALSE, S_FALSE, TS_StartWaiting, {KRN_E_TASK_WAITING}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DropEngineTask(basic_.Get());
    ASSERT_EQ(CTaskBasic::Create(basic_), S_OK);
    callback_.results.clear();
    if (row.level == kBasic) {
      basic_->SetStatusField(row.status);
    } else {
      EngineTestTask* main = Load(basic_.Get(), row.status);
      if (row.level == kFullPreDownload) main->GetExtra()->SetPreDownloadFlag(true);
      if (row.level == kFullWithEngineTask) main->AttachEngineTask(kEngineId);
    }
    EXPECT_EQ(Start(row.force), row.result);
    EXPECT_EQ(basic_->GetStatusValue(), row.after);
    EXPECT_EQ(callback_.results, row.callbacks);
  }
  EXPECT_TRUE(callback_.sourcesAndCookiesRight);
  EXPECT_EQ(commandMgr_.GetFreeCommandProcessor()->GetRunningCount(), 0u);
}

// A start within the limit creates and starts the engine task, stays
// start-pending until the engine poll reports it, then tells the caller
// once; a second start meanwhile only waits and hears the same outcome.
TEST_F(TaskStartTest, StartReachesStartedThroughTheEngine) {
  EngineTestTask* main = Load(basic_.Get(), TS_Stopped);
  PollStartsAt(main, 3);
  ASSERT_EQ(Start(), S_FALSE);
  EXPECT_EQ(basic_->GetStatusValue(), TS_StartPending);
  EXPECT_EQ(main->GetEngineTaskId(), kEngineId);
  ASSERT_EQ(Start(), S_FALSE);
  EXPECT_EQ(main->engineCreates, 1);
  ASSERT_TRUE(PumpUntilCalledBack(2));
  EXPECT_THAT(callback_.results, ElementsAre(S_OK, S_OK));
  EXPECT_EQ(basic_->GetStatusValue(), TS_Started);
  EXPECT_TRUE(callback_.sourcesAndCookiesRight);
}

// A start while the first is still pending waits with it: nothing is
// reported at once, and when the engine poll finds the task failed both
// callers hear the failure, not a success.
TEST_F(TaskStartTest, AStartWhilePendingReportsTheRealOutcome) {
  EngineTestTask* main = Load(basic_.Get(), TS_Stopped);
  main->onEngineQuery = [this, main] {
    if (main->engineQueries >= 2 && basic_->GetStatusValue() == TS_StartPending) basic_->SetStatus(TS_Failed);
  };
  ASSERT_EQ(Start(), S_FALSE);
  ASSERT_EQ(basic_->GetStatusValue(), TS_StartPending);
  ASSERT_EQ(Start(), S_FALSE);
  EXPECT_THAT(callback_.results, IsEmpty()) << "the second start answered before the engine did";
  ASSERT_TRUE(PumpUntilCalledBack(2));
  EXPECT_THAT(callback_.results, ElementsAre(E_FAIL, E_FAIL));
  EXPECT_EQ(basic_->GetStatusValue(), TS_Failed);
}

// An engine that refuses the start sends the task back to the queue and the
// caller hears the refusal; a task never left start-pending.
TEST_F(TaskStartTest, RefusedEngineStartRequeuesAndReports) {
  EngineTestTask* main = Load(basic_.Get(), TS_StandBy);
  main->createResult = kEngineRefused;
  EXPECT_EQ(Start(), S_FALSE);
  EXPECT_EQ(basic_->GetStatusValue(), TS_StartWaiting);
  EXPECT_THAT(callback_.results, ElementsAre(kEngineRefused));
  EXPECT_EQ(commandMgr_.GetFreeCommandProcessor()->GetRunningCount(), 0u);
}

// A start whose wait cannot be posted reports the refusal and does not leave
// the task start-pending, where it would refuse stops and starts alike.
TEST_F(TaskStartTest, UnpostedWaitReleasesTheTask) {
  EngineTestTask* main = Load(basic_.Get(), TS_Stopped);
  driver_.commandMgr = nullptr;
  EXPECT_EQ(Start(), S_FALSE);
  ASSERT_EQ(callback_.results.size(), 1u);
  EXPECT_TRUE(FAILED(callback_.results[0]));
  EXPECT_EQ(basic_->GetStatusValue(), TS_Stopped);
  EXPECT_EQ(main->engineStops, 1);
}

// With two tasks running and a limit of two, an ordinary start waits in the
// queue; a forced, background or schedule-free one starts. A schedule-free
// running task does not take a slot.
TEST_F(TaskStartTest, RunningLimitQueuesOrdinaryStarts) {
  taskMgr_.GetRunningTaskLimit().SetMaxRunningTaskCount(2);
  AddCachedTask(100, TS_Started);
  AddCachedTask(101, TS_StartPending);
  struct Row {
    const char* label;
    BOOL force;
    uint16_t flag;
    uint32_t after;
  } rows[] = {
      {"ordinary", FALSE, 0, TS_StartWaiting},
      {"forced", TRUE, 0, TS_StartPending},
      {"background", FALSE, CTaskBasic::kBackground, TS_StartPending},
      {"free from schedule", FALSE, CTaskBasic::kFreeFromSchedule, TS_StartPending},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DropEngineTask(basic_.Get());
    ASSERT_EQ(CTaskBasic::Create(basic_), S_OK);
    Load(basic_.Get(), TS_Stopped);
    if (row.flag == CTaskBasic::kBackground) basic_->SetBackgroundFlag(TRUE);
    if (row.flag == CTaskBasic::kFreeFromSchedule) basic_->SetFreeFromSchedule(TRUE);
    callback_.results.clear();
    EXPECT_EQ(Start(row.force), S_FALSE);
    EXPECT_EQ(basic_->GetStatusValue(), row.after);
    if (row.after == TS_StartWaiting) {
      EXPECT_THAT(callback_.results, ElementsAre(KRN_E_TASK_WAITING));
    }
  }
  commandMgr_.Stop();

  others_.front()->SetFreeFromSchedule(TRUE);
  EXPECT_EQ(CRunningTaskLimit::CountScheduledTasks(taskMgr_.GetTaskCache()), 1u);
  // The count follows status changes made after the tasks were cached.
  others_.back()->SetStatusField(TS_Stopped);
  EXPECT_EQ(CRunningTaskLimit::CountScheduledTasks(taskMgr_.GetTaskCache()), 0u);
  others_.front()->SetFreeFromSchedule(FALSE);
  others_.front()->SetStatusField(TS_StopPending);
  EXPECT_EQ(CRunningTaskLimit::CountScheduledTasks(taskMgr_.GetTaskCache()), 1u);
}

// The reset after a re-initialise: a task that a start made active
// meanwhile keeps its state; an idle one goes to standby with UserRead
// cleared and the recycle bit kept.
TEST_F(TaskStartTest, ResetToStandByLeavesAnActiveTaskAlone) {
  Load(basic_.Get(), TS_StartPending);
  EXPECT_FALSE(basic_->ResetToStandBy());
  EXPECT_EQ(basic_->GetStatusValue(), TS_StartPending);

  basic_->SetStatusField(TS_Succeeded);
  basic_->SetUserReadFlag(TRUE);
  basic_->SetInRecycleFlag(TRUE);
  EXPECT_TRUE(basic_->ResetToStandBy());
  EXPECT_EQ(basic_->GetStatusValue(), TS_StandBy);
  EXPECT_EQ(basic_->GetFlags() & CTaskBasic::kUserRead, 0u);
  EXPECT_TRUE(basic_->IsInRecycleBin());
}

}  // namespace
}  // namespace tessary::test
