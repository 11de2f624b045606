// The task manager's tick, engine restart and flow figures over real task
// objects: what it polls, restarts and reports of its main-pinned tasks.

#include <gtest/gtest.h>

#include "task/TaskEngineFigures.h"
#include "tests/task/basic/TaskTestFixture.h"
#include "tests/task/main/MainTestTask.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// One more task record with its main object, beside the fixture's.
struct ExtraTask {
  platform::ComPtr<CTaskBasic> basic;
  MainTestTask* main = nullptr;  // held by basic
};

class TaskMgrEngineTickTest : public TaskTestFixture {
 protected:
  void SetUp() override {
    TaskTestFixture::SetUp();
    main_ = AttachMain(basic_.Get());
  }
  void TearDown() override {
    holders_.clear();
    TaskTestFixture::TearDown();
  }
  MainTestTask* AttachMain(CTaskBasic* basic) {
    basic->SetStatusField(TS_StandBy);
    auto* main = new MainTestTask;
    main->SetTaskMgr(&taskMgr_);
    main->data.Flags |= TaskMainData::kCommitted;
    main->SetExtra(new TestTaskExtra);  // an engine task needs the full object
    basic->SetMain(main);
    return main;
  }
  ExtraTask MakeTask(uint64_t id) {
    ExtraTask task;
    EXPECT_EQ(CTaskBasic::Create(task.basic), S_OK);
    task.basic->SetTaskId(id);
    task.main = AttachMain(task.basic.Get());
    return task;
  }
  // An outside holder pins the main object, as a client's would.
  void Pin(MainTestTask* main) {
    ITask* held = nullptr;
    ASSERT_EQ(main->GetTaskInterface(&held), S_OK);
    holders_.emplace_back().Attach(held);
  }
  void StartEngineTask(MainTestTask* main) {
    int32_t handle = CTask::kNoEngineTask;
    ASSERT_EQ(main->PrepareEngineTask(handle), S_OK);
  }

  MainTestTask* main_ = nullptr;  // held by basic_
  std::vector<platform::ComPtr<ITask>> holders_;
};

// The tick polls each pinned top-level main object, forced, at most once a
// second; a task nobody holds and a sub-task are not polled.
TEST_F(TaskMgrEngineTickTest, TickPollsPinnedTopLevelTasksOncePerSecond) {
  ExtraTask unheld = MakeTask(kTaskId + 1);
  taskMgr_.RegisterTask(unheld.basic.Get());
  ExtraTask sub = MakeTask(kTaskId + 2);
  platform::ComPtr<CTaskBasic> group;
  ASSERT_EQ(CTaskBasic::Create(group), S_OK);
  sub.basic->SetOwnerSilently(static_cast<ITaskBasic*>(group.Get()));
  Pin(main_);
  Pin(sub.main);
  ASSERT_EQ(taskMgr_.GetTaskCache().CopyPinList(CTaskCache::kMainPinned).size(), 2u);

  taskMgr_.OnTimer();
  EXPECT_EQ(main_->polls, 1);
  EXPECT_EQ(main_->lastPollForce, TRUE);
  clock_.Advance(999);
  taskMgr_.OnTimer();
  EXPECT_EQ(main_->polls, 1);
  clock_.Advance(1);
  taskMgr_.OnTimer();
  EXPECT_EQ(main_->polls, 2);
  EXPECT_EQ(unheld.main->polls, 0);
  EXPECT_EQ(sub.main->polls, 0);
  sub.basic->SetOwnerSilently(nullptr);
}

// After an engine restart a running pinned task waits to start again and
// its engine task is gone with the references it held; an idle one stays.
TEST_F(TaskMgrEngineTickTest, EngineRestartRestartsEveryPinnedTask) {
  ExtraTask idle = MakeTask(kTaskId + 1);
  idle.basic->SetStatusField(TS_Stopped);
  Pin(main_);
  Pin(idle.main);
  StartEngineTask(main_);
  basic_->SetStatusField(TS_Started);
  ASSERT_TRUE(main_->HasEngineTask());

  taskMgr_.OnEngineRestarted();
  EXPECT_EQ(basic_->GetStatusValue(), TS_StartWaiting);
  EXPECT_FALSE(main_->HasEngineTask());
  // Only the record's and the outside holder's references are left.
  EXPECT_EQ(main_->GetRefCount(), 2u);
  EXPECT_EQ(idle.basic->GetStatusValue(), TS_Stopped);
}

// The tick's flow records come from the pinned tasks that have engine
// figures: those of the last engine poll, the engine task and the task's
// channel flags.
TEST_F(TaskMgrEngineTickTest, FlowSamplesComeFromPinnedTasks) {
  main_->CTask::GetExtra()->SetTemporaryFlag(true);
  Pin(main_);
  // Without engine figures the task has nothing to add to a flow sum.
  EXPECT_TRUE(taskMgr_.GetMainPinnedTaskFlows().empty());

  StartEngineTask(main_);
  basic_->SetStatusField(TS_Started);
  main_->SetAdditionalFlagsField(1);
  main_->ApplyEngineFigures({.receiveSize = 500, .sendSize = 70, .downloadSpeed = 40, .uploadSpeed = 8});
  std::vector<TaskFlowSample> flows = taskMgr_.GetMainPinnedTaskFlows();
  ASSERT_EQ(flows.size(), 1u);
  const TaskFlowSample& flow = flows[0];
  EXPECT_EQ(flow.status, uint32_t{TS_Started});
  EXPECT_TRUE(flow.hasStatusDetail);
  EXPECT_TRUE(flow.hasEngineTask);
  EXPECT_EQ(flow.receiveSize, 500u);
  EXPECT_EQ(flow.sendSize, 70u);
  EXPECT_EQ(flow.downloadSpeed, 40u);
  EXPECT_EQ(flow.uploadSpeed, 8u);
  EXPECT_TRUE(flow.temporary);
  EXPECT_FALSE(flow.preDownload);
  EXPECT_TRUE(flow.additionalFlag0);
  main_->DeleteInEngine();
}

// Deleting the engine task hands the kernel the received bytes, unless the
// engine figures are unknown or additional flag 0 is on.
TEST_F(TaskMgrEngineTickTest, DeletedEngineTaskCountsItsBytesOnlyWhenCounted) {
  struct Case {
    bool polled;
    uint32_t additionalFlags;
    std::vector<ULONGLONG> expected;
  };
  const Case cases[] = {
      {true, 0, {1234}},
      {true, 2, {1234}},
      {true, 1, {}},
      {false, 0, {}},
  };
  uint64_t id = kTaskId;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "polled " << c.polled << " flags " << c.additionalFlags);
    driver_.removedTaskBytes.clear();
    ExtraTask task = MakeTask(++id);
    StartEngineTask(task.main);
    task.main->SetAdditionalFlagsField(c.additionalFlags);
    if (c.polled) task.main->ApplyEngineFigures({.receiveSize = 1234});
    task.main->DeleteInEngine();
    EXPECT_EQ(driver_.removedTaskBytes, c.expected);
  }
}

// The record's fields of the figures are read from the main record, with
// the open run in the downloading period.
TEST_F(TaskMgrEngineTickTest, AppliedFiguresReadTheMainRecord) {
  main_->data.TotalReceiveValidSize = 300;
  main_->data.TotalSendSize = 20;
  main_->data.ResourceSize = 900;
  main_->data.DownloadingPeriod = 5;
  main_->SetDownloadStartTick(1000);
  clock_.Advance(3000);
  main_->ApplyEngineFigures({.receiveSize = 310});
  const TaskEngineFigures* figures = main_->GetEngineFigures();
  ASSERT_NE(figures, nullptr);
  EXPECT_EQ(figures->receiveSize, 310u);
  EXPECT_EQ(figures->totalReceiveValidSize, 300u);
  EXPECT_EQ(figures->totalSendSize, 20u);
  EXPECT_EQ(figures->resourceSize, 900u);
  EXPECT_EQ(figures->downloadingPeriod, 8u);
}

// Each sort figure an engine poll moves changes its own view mask bit.
TEST(TaskEngineFiguresTest, EachChangedFigureSetsItsMaskBit) {
  struct Case {
    void (*change)(TaskEngineFigures&);
    uint32_t mask;
  };
  const Case cases[] = {
      {[](TaskEngineFigures& f) { f.receiveSize = 1; }, 0x8},
      {[](TaskEngineFigures& f) { f.sendSize = 1; }, 0x10},
      {[](TaskEngineFigures& f) { f.totalReceiveValidSize = 1; }, 0x20},
      {[](TaskEngineFigures& f) { f.totalSendSize = 1; }, 0x40},
      {[](TaskEngineFigures& f) { f.downloadSpeed = 1; }, 0x80},
      {[](TaskEngineFigures& f) { f.uploadSpeed = 1; }, 0x100},
      {[](TaskEngineFigures& f) { f.resourceSize = 1; }, 0x200},
      {[](TaskEngineFigures& f) { f.usingResourceCount = 1; }, 0x800},
      {[](TaskEngineFigures& f) { f.totalResourceCount = 1; }, 0x1000},
      {[](TaskEngineFigures& f) { f.downloadingPeriod = 1; }, 0x2000},
      {[](TaskEngineFigures& f) { f.remainderPeriod = 1; }, 0x4000},
  };
  const TaskEngineFigures before;
  EXPECT_EQ(ChangedEngineFigureMask(before, before), 0u);
  TaskEngineFigures all;
  uint32_t allMasks = 0;
  for (const Case& c : cases) {
    TaskEngineFigures after;
    c.change(after);
    EXPECT_EQ(ChangedEngineFigureMask(before, after), c.mask);
    c.change(all);
    allMasks |= c.mask;
  }
  EXPECT_EQ(ChangedEngineFigureMask(before, all), allMasks);
}

}  // namespace
}  // namespace tessary::test
