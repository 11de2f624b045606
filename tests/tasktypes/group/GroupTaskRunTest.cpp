// A group while it runs: its start through the task model's dispatcher, its
// scheduling pass over real sub-tasks with the clock moved by the test, and
// its stop.

#include <string>

#include "platform/time/TimeFunctions.h"
#include "task/ITaskBasic.h"
#include "tessary/ResultCodes.h"
#include "tests/tasktypes/group/GroupTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class StartCallback final : public UncountedSink<ITaskBasicStartCallback> {
 public:
  HRESULT Complete(ITaskBasic*, HRESULT result, ULONG) override {
    results.push_back(result);
    return S_OK;
  }
  std::vector<HRESULT> results;
};

class GroupTaskRunTest : public GroupTaskFixture {
 protected:
  static uint32_t StatusOf(CTask* task) { return task->GetBasic()->GetStatusValue(); }
  static uint32_t StopReasonOf(CTask* task) { return task->GetExtra()->GetFullData().StopReason; }
  // A group of `count` chosen P2sp sub-tasks.
  CGroupTask* GroupOf(size_t count, std::vector<CP2spTask*>& subs) {
    CGroupTask* group = NewGroup();
    std::vector<CTask*> tasks;
    for (size_t i = 0; i < count; ++i) {
      subs.push_back(NewSubTask(u"sub" + std::u16string(1, static_cast<char16_t>(u'0' + i))));
      tasks.push_back(subs.back());
    }
    EXPECT_EQ(Insert(group, tasks, CGroupTask::kAppend), S_OK);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(group->SetDownloadTask(static_cast<ULONG>(i), TRUE), S_OK);
    return group;
  }
  void TearDown() override {
    for (const auto& sub : subTasks_) {
      void* main = nullptr;
      sub->QueryInterface(IID_NULL, &main);
      auto* task = static_cast<CTask*>(main);
      if (task->HasEngineTask()) task->DeleteInEngine();
    }
    Drain();
    GroupTaskFixture::TearDown();
  }
};

TEST_F(GroupTaskRunTest, AStartStartsTheChosenSubTasksAndReportsTheGroupsStart) {
  std::vector<CP2spTask*> subs;
  CGroupTask* group = GroupOf(2, subs);
  StartCallback callback;
  ASSERT_EQ(BasicOf(group)->Start(FALSE, &callback, 7), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(StatusOf(group), static_cast<uint32_t>(TS_Started));
  for (CP2spTask* sub : subs) {
    EXPECT_TRUE(sub->HasEngineTask());
    EXPECT_EQ(StatusOf(sub), static_cast<uint32_t>(TS_Started));
  }
  // A stop stops the sub-tasks and ends when they have.
  ASSERT_EQ(BasicOf(group)->Stop(nullptr, 0), S_OK);
  EXPECT_EQ(StatusOf(group), static_cast<uint32_t>(TS_StopPending));
  ASSERT_TRUE(platform::RunUntil(
      [&] {
        group->QueryEngineInfo(TRUE);
        return StatusOf(group) == TS_Stopped;
      },
      kLoadPumpTimeoutMs));
  for (CP2spTask* sub : subs) EXPECT_EQ(StatusOf(sub), static_cast<uint32_t>(TS_Stopped));
}

// Guards the group's limit at a sub-task's own start: with
// DownloadingSubTaskCount(1) an ordinary start of each sub-task ran both.
// The group's start keeps to it as well; a forced start does not.
TEST_F(GroupTaskRunTest, SubTaskStartsKeepToTheGroupsLimit) {
  std::vector<CP2spTask*> subs;
  CGroupTask* group = GroupOf(2, subs);
  ASSERT_EQ(group->SetDownloadingSubTaskCount(1), S_OK);
  StartCallback first, second;
  EXPECT_EQ(BasicOf(subs[0])->Start(FALSE, &first, 0), S_FALSE);
  EXPECT_EQ(BasicOf(subs[1])->Start(FALSE, &second, 0), S_FALSE);
  EXPECT_EQ(StatusOf(subs[0]), static_cast<uint32_t>(TS_StartPending));
  EXPECT_TRUE(subs[0]->HasEngineTask());
  EXPECT_EQ(StatusOf(subs[1]), static_cast<uint32_t>(TS_StartWaiting));
  EXPECT_FALSE(subs[1]->HasEngineTask());
  EXPECT_EQ(second.results, std::vector<HRESULT>{KRN_E_TASK_WAITING});
  ASSERT_TRUE(platform::RunUntil([&] { return !first.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(first.results, std::vector<HRESULT>{S_OK});

  StartCallback forced;
  EXPECT_EQ(BasicOf(subs[1])->Start(TRUE, &forced, 0), S_FALSE);
  EXPECT_TRUE(subs[1]->HasEngineTask());
  ASSERT_TRUE(platform::RunUntil([&] { return !forced.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(forced.results, std::vector<HRESULT>{S_OK});
}

TEST_F(GroupTaskRunTest, AGroupsStartRunsNoMoreSubTasksThanItsLimit) {
  std::vector<CP2spTask*> subs;
  CGroupTask* group = GroupOf(3, subs);
  ASSERT_EQ(group->SetDownloadingSubTaskCount(1), S_OK);
  StartCallback callback;
  ASSERT_EQ(BasicOf(group)->Start(FALSE, &callback, 0), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.results, std::vector<HRESULT>{S_OK});
  std::string statuses;
  for (CP2spTask* sub : subs) statuses += sub->HasEngineTask() ? 'R' : (StatusOf(sub) == TS_StartWaiting ? 'W' : '?');
  EXPECT_EQ(statuses, "RWW");
  BasicOf(group)->SetStatusField(TS_Stopped);
}

TEST_F(GroupTaskRunTest, AGroupWithNothingChosenIsFinishedAtItsStart) {
  CGroupTask* group = NewGroup();
  ASSERT_EQ(Insert(group, {NewSubTask(u"unchosen")}, CGroupTask::kAppend), S_OK);
  StartCallback callback;
  ASSERT_EQ(BasicOf(group)->Start(FALSE, &callback, 0), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.results, std::vector<HRESULT>{KRN_E_TASK_COMPLETED});
  EXPECT_EQ(StatusOf(group), static_cast<uint32_t>(TS_Succeeded));
}

// Guards the smart move over real sub-tasks: the stalled one (the clock
// moved past the timeout) is put back for low speed and rotated behind the
// waiting one, which starts.
TEST_F(GroupTaskRunTest, AStalledSubTaskMakesWayForAWaitingOne) {
  std::vector<CP2spTask*> subs;
  CGroupTask* group = GroupOf(2, subs);
  CP2spTask* stalled = subs[0];
  CP2spTask* waiting = subs[1];
  BasicOf(group)->SetStatusField(TS_Started);
  BasicOf(stalled)->SetStatusField(TS_Started);
  stalled->SetProgressTick(::GetTickCount());
  BasicOf(waiting)->SetStatusField(TS_StartWaiting);
  clock_.Advance(60'000);
  group->ScheduleSubTasks(1, 120);
  EXPECT_EQ(StatusOf(stalled), static_cast<uint32_t>(TS_Started));  // not stalled yet
  EXPECT_EQ(StatusOf(waiting), static_cast<uint32_t>(TS_StartWaiting));

  clock_.Advance(61'000);
  group->ScheduleSubTasks(1, 120);
  EXPECT_EQ(StatusOf(stalled), static_cast<uint32_t>(TS_StartWaiting));
  EXPECT_EQ(StopReasonOf(stalled), static_cast<uint32_t>(TSR_LowSpeed));
  EXPECT_EQ(group->GetDownloadSubTasks(), (std::vector<CTaskBasic*>{BasicOf(waiting), BasicOf(stalled)}));
  EXPECT_TRUE(waiting->HasEngineTask());
  EXPECT_NE(StatusOf(waiting), static_cast<uint32_t>(TS_StartWaiting));
  BasicOf(group)->SetStatusField(TS_Stopped);
}

// Guards the limit of a running group: lowering it puts the running
// sub-tasks behind it back, with the limit as the reason.
TEST_F(GroupTaskRunTest, LoweringTheLimitOfARunningGroupPutsSubTasksBack) {
  std::vector<CP2spTask*> subs;
  CGroupTask* group = GroupOf(3, subs);
  ASSERT_EQ(group->DownloadInOrder(TRUE), S_OK);
  BasicOf(group)->SetStatusField(TS_Started);
  for (CP2spTask* sub : subs) {
    BasicOf(sub)->SetStatusField(TS_Started);
    sub->SetProgressTick(::GetTickCount());
  }
  ASSERT_EQ(group->SetDownloadingSubTaskCount(2), S_OK);
  EXPECT_EQ(StatusOf(subs[0]), static_cast<uint32_t>(TS_Started));
  EXPECT_EQ(StatusOf(subs[1]), static_cast<uint32_t>(TS_Started));
  EXPECT_EQ(StatusOf(subs[2]), static_cast<uint32_t>(TS_StartWaiting));
  EXPECT_EQ(StopReasonOf(subs[2]), static_cast<uint32_t>(TSR_TaskLimit));
  EXPECT_EQ(group->CountActiveSubTasks(), 2u);
  BasicOf(group)->SetStatusField(TS_Stopped);
}

// Guards the group's re-download, which the task model used to refuse: its
// sub-tasks are re-initialised (and not started by themselves), then the
// group, which starts again and reports that start.
TEST_F(GroupTaskRunTest, AReDownloadResetsTheSubTasksAndStartsTheGroupAgain) {
  std::vector<CP2spTask*> subs;
  CGroupTask* group = GroupOf(1, subs);
  CP2spTask* sub = subs[0];
  sub->SetResourceSizeField(500, TRUE);
  sub->SetTotalReceiveSizeField(500, TRUE);
  BasicOf(sub)->SetStatusField(TS_Succeeded);
  group->UpdateSubTaskInfo(*sub);  // as its engine answer does
  ASSERT_EQ(group->UpdateFromSubTasks(TRUE), static_cast<uint32_t>(TS_Succeeded));
  EXPECT_EQ(group->GetMainData().TotalReceiveSize, 500u);

  StartCallback callback;
  ASSERT_EQ(BasicOf(group)->ReDownload(FALSE, &callback, 3), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(StatusOf(group), static_cast<uint32_t>(TS_Started));
  EXPECT_TRUE(sub->HasEngineTask());  // started by the group, not by itself
  EXPECT_EQ(sub->GetMainData().TotalReceiveSize, 0u);
  EXPECT_EQ(group->GetRefreshTable().Aggregate().TotalReceiveSize, 0u);
  EXPECT_EQ(BasicOf(group)->ReDownload(FALSE, nullptr, 0), KRN_E_TASK_ACTIVE);
  ASSERT_EQ(BasicOf(group)->Stop(nullptr, 0), S_OK);
  ASSERT_TRUE(platform::RunUntil(
      [&] {
        group->QueryEngineInfo(TRUE);
        return StatusOf(group) == TS_Stopped;
      },
      kLoadPumpTimeoutMs));
}

}  // namespace
}  // namespace tessary::test
