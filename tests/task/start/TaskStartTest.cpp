#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message/MessageLoop.h"
#include "task/CTaskExtra.h"
#include "tessary/ResultCodes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/task/basic/TaskTestFixture.h"
#include "tests/task/start/EngineTestTask.h"
#include "tests/task/start/RecordingCallback.h"

namespace tessary::test {
namespace {

using namespace QzTessary;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr DWORD kPumpTimeoutMs = 20000;
constexpr HRESULT kEngineRefused = MakeHresult(0x80040002);

class TaskStartTest : public TaskTestFixture {
 protected:
  void SetUp() override {
    TaskTestFixture::SetUp();
    StartCommandManager();
    savePath_ = std::u16string(MakeTempDir("task-start").u16string()) + u"/";
  }
  void TearDown() override {
    StopCommandManager();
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
    return EngineTestTask::LoadInto(basic, status, savePath_);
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
  RecordingCallback callback_;
};

// What a start decides without reaching the engine, by the task's state:
// the answer, the status left and the callbacks heard (a refusal only
// answers). Guards a seeding task restarted (its upload ended), a start of
// a task being destroyed, a queued task started without force, and a
// start that loses its callback.
TEST_F(TaskStartTest, StartDecidesAtOnceByState) {
  enum Level { kFull, kFullPreDownload, kFullWithEngineTask };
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
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DropEngineTask(basic_.Get());
    ASSERT_EQ(CTaskBasic::Create(basic_), S_OK);
    callback_.results.clear();
    EngineTestTask* main = Load(basic_.Get(), row.status);
    if (row.level == kFullPreDownload) main->GetExtra()->SetPreDownloadFlag(true);
    if (row.level == kFullWithEngineTask) main->AttachEngineTask(kEngineId);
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
