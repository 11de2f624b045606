#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/message/MessageLoop.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "task/start/CTaskBasicStopCommand.h"
#include "task/start/CTaskBasicWaitForStartCommand.h"
#include "tessary/ResultCodes.h"
#include "tests/task/basic/TaskTestFixture.h"
#include "tests/task/start/RecordingCallback.h"

namespace tessary::test {
namespace {

using namespace QzTessary;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr DWORD kPumpTimeoutMs = 20000;

class TaskStopAndWaitTest : public TaskTestFixture {
 protected:
  void SetUp() override {
    TaskTestFixture::SetUp();
    StartCommandManager();
  }
  void TearDown() override {
    StopCommandManager();
    DropEngineTask();
    TaskTestFixture::TearDown();
  }

  // An engine task pins its task: deleting it lets the task go when the
  // test is done with it.
  void DropEngineTask() {
    if (basic_.Get() != nullptr && basic_->GetMain() != nullptr) basic_->GetMain()->DeleteInEngine();
  }
  // The task at the full level with `status`; an engine task when asked.
  TestTask* Load(uint32_t status, bool engineTask) {
    DropEngineTask();
    auto* main = new TestTask;
    main->data.Flags |= TaskMainData::kCommitted;
    basic_->SetMain(main);
    main->SetExtra(new TestTaskExtra);
    if (engineTask) main->AttachEngineTask(3);
    basic_->SetStatusField(status);
    return main;
  }
  // The engine poll moves the task to `status` at its `n`th call.
  void PollMovesTo(TestTask* main, int n, uint32_t status) {
    main->onEngineQuery = [this, main, n, status] {
      if (main->engineQueries == n) basic_->SetStatus(status);
    };
  }
  HRESULT PostWait(uint32_t status, HRESULT engineStartResult = S_OK) {
    auto command = std::make_unique<CTaskBasicWaitForStartCommand>();
    command->SetCallback(static_cast<ITaskBasicStartCallback*>(&callback_), static_cast<ITaskBasic*>(basic_.Get()),
                         kCookie);
    basic_->SetStatusField(status);
    HRESULT result = command->Initialize(basic_.Get(), engineStartResult);
    if (result != 0) return result;
    return commandMgr_.ExecuteCommand(command);
  }
  HRESULT Stop() { return basic_->Stop(&callback_, kCookie); }
  bool PumpUntilCalledBack(size_t count) {
    return platform::RunUntil([&] { return callback_.results.size() >= count; }, kPumpTimeoutMs);
  }
  // Pumps until `n` engine polls have run; the deadline is moved by the test.
  bool PumpUntilPolls(TestTask* main, int n) {
    return platform::RunUntil([&] { return main->engineQueries >= n; }, kPumpTimeoutMs);
  }

  RecordingCallback callback_;
};

// ---- Stop.

// What a stop decides at once, by the task's state: the answer, the status
// left, the callbacks heard and whether the engine was asked to stop. Guards
// against a stop that waits with nothing to wait for, a second engine stop
// of a requeued task, a pending start that a stop breaks, or a seeding task
// that keeps uploading or ends anything but succeeded.
TEST_F(TaskStopAndWaitTest, StopDecidesAtOnceOrWaitsByState) {
  struct Row {
    const char* label;
    uint32_t status;
    bool loaded;
    bool engineTask;
    HRESULT result;
    uint32_t after;
    std::vector<HRESULT> callbacks;
    int engineStops;
    int uploadStops;
  } rows[] = {
      {"standby never started", TS_StandBy, false, false, S_FALSE, TS_Stopped, {S_OK}, 0, 0},
      {"started without engine task", TS_Started, true, false, S_FALSE, TS_Stopped, {S_OK}, 0, 0},
      {"start pending", TS_StartPending, true, true, KRN_E_TASK_PENDING, TS_StartPending, {}, 0, 0},
      {"stopped", TS_Stopped, true, true, S_FALSE, TS_Stopped, {S_OK}, 0, 0},
      {"succeeded", TS_Succeeded, true, true, S_FALSE, TS_Succeeded, {S_OK}, 0, 0},
      {"failed", TS_Failed, true, true, S_FALSE, TS_Failed, {S_OK}, 0, 0},
      {"started in the engine", TS_Started, true, true, S_OK, TS_StopPending, {}, 1, 0},
      {"waiting with engine task", TS_StartWaiting, true, true, S_OK, TS_StopPending, {}, 0, 0},
      {"seeding: the upload ends and the task stays succeeded", TS_Seeding, true, false, S_FALSE, TS_Succeeded,
       {S_OK}, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DropEngineTask();
    ASSERT_EQ(CTaskBasic::Create(basic_), S_OK);
    callback_.results.clear();
    TestTask* main = nullptr;
    if (row.loaded) {
      main = Load(row.status, row.engineTask);
    } else {
      basic_->SetStatusField(row.status);
    }
    EXPECT_EQ(Stop(), row.result);
    EXPECT_EQ(basic_->GetStatusValue(), row.after);
    EXPECT_EQ(callback_.results, row.callbacks);
    if (main != nullptr) {
      EXPECT_EQ(main->engineStops, row.engineStops);
      EXPECT_EQ(main->uploadStops, row.uploadStops);
    }
  }
  EXPECT_TRUE(callback_.sourcesAndCookiesRight);
}

// A posted stop reports once the poll has moved the task on, and a second
// stop while the first is pending is heard too, without a second engine stop.
TEST_F(TaskStopAndWaitTest, PendingStopsReportWhenThePollStopsTheTask) {
  TestTask* main = Load(TS_Started, true);
  ASSERT_EQ(Stop(), S_OK);
  ASSERT_EQ(Stop(), S_OK);
  PollMovesTo(main, main->engineQueries + 3, TS_Stopped);
  ASSERT_TRUE(PumpUntilCalledBack(2));
  EXPECT_THAT(callback_.results, ElementsAre(S_OK, S_OK));
  EXPECT_EQ(main->engineStops, 1);
  EXPECT_EQ(commandMgr_.GetFreeCommandProcessor()->GetRunningCount(), 0u);
}

// A task the engine never stops reports the time-out once and stays
// stop-pending.
TEST_F(TaskStopAndWaitTest, StopTimesOutAndLeavesTheTaskStopPending) {
  TestTask* main = Load(TS_Started, true);
  ASSERT_EQ(Stop(), S_OK);
  ASSERT_TRUE(PumpUntilPolls(main, 3));
  EXPECT_THAT(callback_.results, IsEmpty());
  clock_.Advance(30000);
  ASSERT_TRUE(PumpUntilCalledBack(1));
  EXPECT_THAT(callback_.results, ElementsAre(KRN_E_TIMEOUT));
  EXPECT_EQ(basic_->GetStatusValue(), TS_StopPending);
}

// ---- Wait for start.

// The outcome of a task that is not start-pending, reported at once: guards
// the mapping, and a harmless S_FALSE of a start step turning a started
// task's report into S_FALSE.
TEST_F(TaskStopAndWaitTest, WaitReportsAtOnceWhenNotStartPending) {
  constexpr HRESULT kEngineRefused = MakeHresult(0x80040001);
  struct Row {
    const char* label;
    uint32_t status;
    HRESULT engineStartResult;
    HRESULT outcome;
  } rows[] = {
      {"started", TS_Started, S_OK, S_OK},
      {"started, start step said nothing to do", TS_Started, S_FALSE, S_OK},
      {"back in the queue", TS_StartWaiting, S_OK, KRN_E_TASK_WAITING},
      {"succeeded", TS_Succeeded, S_OK, KRN_E_TASK_COMPLETED},
      {"seeding", TS_Seeding, S_OK, KRN_E_TASK_COMPLETED},
      {"failed", TS_Failed, S_OK, E_FAIL},
      {"stopped", TS_Stopped, S_OK, S_FALSE},
      {"engine refused the start", TS_Failed, kEngineRefused, kEngineRefused},
  };
  Load(TS_StandBy, true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    callback_.results.clear();
    EXPECT_EQ(PostWait(row.status, row.engineStartResult), S_FALSE);
    EXPECT_THAT(callback_.results, ElementsAre(row.outcome));
  }
  CTaskBasicWaitForStartCommand command;
  EXPECT_EQ(command.Initialize(nullptr, S_OK), E_INVALIDARG);
}

// A start-pending task is polled until the engine moves it on; the callback
// hears that outcome once, a failure found by the very first check included.
TEST_F(TaskStopAndWaitTest, WaitReportsTheFirstOutcomeOnce) {
  struct Row {
    const char* label;
    int atPoll;
    uint32_t status;
    HRESULT outcome;
  } rows[] = {
      {"started after some polls", 4, TS_Started, S_OK},
      {"failed at the first check", 1, TS_Failed, E_FAIL},
      {"requeued after some polls", 3, TS_StartWaiting, KRN_E_TASK_WAITING},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DropEngineTask();
    ASSERT_EQ(CTaskBasic::Create(basic_), S_OK);
    callback_.results.clear();
    TestTask* main = Load(TS_StartPending, true);
    PollMovesTo(main, row.atPoll, row.status);
    ASSERT_EQ(PostWait(TS_StartPending), S_OK);
    ASSERT_TRUE(PumpUntilCalledBack(1));
    ASSERT_TRUE(platform::RunUntil([&] { return commandMgr_.GetFreeCommandProcessor()->GetRunningCount() == 0; },
                                   kPumpTimeoutMs));
    EXPECT_THAT(callback_.results, ElementsAre(row.outcome));
  }
}

// A start the engine never confirms times out once, and the task does not
// stay start-pending (where it would refuse every stop): its engine task is
// stopped and it can be started again.
TEST_F(TaskStopAndWaitTest, WaitTimesOutAndReleasesTheStartPendingTask) {
  TestTask* main = Load(TS_StartPending, true);
  ASSERT_EQ(PostWait(TS_StartPending), S_OK);
  ASSERT_TRUE(PumpUntilPolls(main, 3));
  clock_.Advance(30000);
  ASSERT_TRUE(PumpUntilCalledBack(1));
  EXPECT_THAT(callback_.results, ElementsAre(KRN_E_TIMEOUT));
  EXPECT_EQ(basic_->GetStatusValue(), TS_Stopped);
  EXPECT_EQ(main->engineStops, 1);
}

// A wait still polling when the commands stop is deleted without a callback.
TEST_F(TaskStopAndWaitTest, WaitDeletedAtStopCallsNobody) {
  TestTask* main = Load(TS_StartPending, true);
  ASSERT_EQ(PostWait(TS_StartPending), S_OK);
  ASSERT_TRUE(PumpUntilPolls(main, 2));
  commandMgr_.Stop();
  EXPECT_THAT(callback_.results, IsEmpty());
  EXPECT_EQ(commandMgr_.GetFreeCommandProcessor()->GetRunningCount(), 0u);
}

}  // namespace
}  // namespace tessary::test
