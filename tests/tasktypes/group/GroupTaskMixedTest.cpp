// A group of sub-tasks of different types (a Bt and a P2sp task): their
// figures add up in the group, and a later start reads each back as its own
// type, chosen, with its stored sizes in the group's sums.

#include "platform/com/BstrHolder.h"
#include "tasktypes/group/CGroupTask.h"
#include "tasktypes/group/CGroupTaskType.h"
#include "tasktypes/p2sp/CP2spTask.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"
#include "tests/tasktypes/group/GroupLoadCallback.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Takes one group through a whole life: two sub-tasks of different types are inserted and chosen,
// given sizes and statuses by hand, summed, stored, and loaded back from the group's id and type
// alone. The fixture keeps the Bt task, while the P2sp task and the group are held here by their
// own references. Storing is asynchronous, so Commit polls the table through Rows, and the
// simulated restart begins only after the expected rows are there.
class GroupTaskMixedTest : public BtTaskFixture {
 protected:
  void SetUp() override {
    BtTaskFixture::SetUp();
    groupType_.emplace(taskMgr_);
  }
  void TearDown() override {
    // Teardown undoes SetUp in reverse: first the tasks, then the group type, and last the fixture
    // with the task manager the type was built on.
    p2sp_.Reset();
    group_.Reset();
    groupType_.reset();
    BtTaskFixture::TearDown();
  }
  int64_t Rows(const std::string& table, uint64_t id) {
    return db_.QueryInt("SELECT COUNT(*) FROM " + table + " WHERE TaskId=" + std::to_string(id));
  }
  // S_OK from CommitTask does not yet mean a stored row, so this pumps until the table holds
  // exactly one row for the id. A failed ASSERT returns from this helper only, not from the
  // calling test.
  void Commit(CTask* task, const std::string& table) {
    ASSERT_EQ(task->CommitTask(), S_OK);
    const uint64_t id = task->GetBasic()->GetTaskId();
    ASSERT_TRUE(platform::RunUntil([&] { return Rows(table, id) == 1; }, kLoadPumpTimeoutMs));
  }

  std::optional<CGroupTaskType> groupType_;
  platform::ComPtr<CP2spTask> p2sp_;
  platform::ComPtr<CGroupTask> group_;
};

TEST_F(GroupTaskMixedTest, SubTasksOfTwoTypesAddUpAndComeBackAsTheirTypes) {
  CBtTask* bt = NewTask(SingleTorrent("one.bin", 1000), {0});
  ASSERT_NE(bt, nullptr);
  platform::BstrHolder url(u"http://example.invalid/two.bin"), folder(Folder().c_str()), name(u"two.bin");
  P2spCreateRequest request{.url = url.Get(), .savePath = folder.Get(), .name = name.Get()};
  ASSERT_EQ(CP2spTask::Create(&taskMgr_, nullptr, request, p2sp_), S_OK);
  ASSERT_EQ(CGroupTask::Create(&taskMgr_, u"mixed", u"", group_), S_OK);
  for (CTask* task : std::vector<CTask*>{bt, p2sp_.Get(), group_.Get()}) ASSERT_TRUE(taskMgr_.RegisterTask(task->GetBasic()));
  ITaskBasic* tasks[] = {bt->CTask::GetBasic(), p2sp_->CTask::GetBasic()};
  ASSERT_EQ(group_->InsertTask(tasks, 2, CGroupTask::kAppend), S_OK);
  // Positions in the group's list, not task ids: 0 is the Bt task and 1 the P2sp task, as inserted
  // above.
  const ULONG both[] = {0, 1};
  ASSERT_EQ(group_->ResetDownloadSubTask(both, 2), S_OK);

  bt->SetTotalReceiveValidSizeField(400, TRUE);
  bt->SetTotalReceiveSizeField(400, TRUE);
  bt->CTask::GetBasic()->SetStatusField(TS_Stopped);
  p2sp_->SetResourceSizeField(300, TRUE);
  p2sp_->SetTotalReceiveValidSizeField(300, TRUE);
  p2sp_->CTask::GetBasic()->SetStatusField(TS_Succeeded);
  // What each type's engine answer hands the group.
  group_->UpdateSubTaskInfo(*bt);
  group_->UpdateSubTaskInfo(*p2sp_);
  // One sub-task is stopped and one succeeded, so the group as a whole is stopped. The sizes are
  // plain sums: 1000 + 300 = 1300 for the resource and 400 + 300 = 700 received.
  EXPECT_EQ(group_->UpdateFromSubTasks(TRUE), static_cast<uint32_t>(TS_Stopped));
  EXPECT_EQ(group_->GetMainData().ResourceSize, 1300u);
  EXPECT_EQ(group_->GetMainData().TotalReceiveValidSize, 700u);

  CommitAndStore(bt);
  Commit(p2sp_.Get(), taskBase_);
  Commit(group_.Get(), TableNamed("GroupTask"));
  const uint64_t groupId = group_->CTask::GetBasic()->GetTaskId();
  const uint64_t btId = IdOf(bt), p2spId = p2sp_->CTask::GetBasic()->GetTaskId();
  // Commit has only seen the group's own row. The choice is kept in the sub-tasks' rows, so both
  // must show it before the objects are dropped.
  ASSERT_TRUE(platform::RunUntil(
      [&] { return db_.QueryInt("SELECT COUNT(*) FROM " + taskBase_ + " WHERE DownloadSubTask=1") == 2; },
      kLoadPumpTimeoutMs));

  // A restart: nothing is known but the group's record.
  p2sp_.Reset();
  group_.Reset();
  // Engine tasks are deleted while their task objects still exist; the clear below drops those.
  for (auto& task : tasks_) {
    if (task->HasEngineTask()) task->DeleteInEngine();
  }
  tasks_.clear();
  // With the cache emptied, the load cannot pick up the old records and has to read the stored
  // ones.
  taskMgr_.GetTaskCache().Clear();
  platform::ComPtr<CTaskBasic> basic;
  ASSERT_EQ(CTaskBasic::Create(basic), S_OK);
  basic->SetTaskId(groupId);
  basic->SetTypeField(TT_Group);
  ASSERT_TRUE(taskMgr_.RegisterTask(basic.Get()));
  ITaskBasic* load[] = {basic.Get()};
  GroupLoadCallback done;
  ASSERT_EQ(taskMgr_.LoadTaskAsync(load, 1, 0, &done, 0), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return !done.results.empty(); }, kLoadPumpTimeoutMs));
  auto* loaded = dynamic_cast<CGroupTask*>(basic->GetMain());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetSubTaskIds(), (std::vector<uint64_t>{btId, p2spId}));
  EXPECT_EQ(loaded->GetSubTaskAt(0)->GetTypeField(), static_cast<uint32_t>(TT_Bt));
  EXPECT_EQ(loaded->GetSubTaskAt(1)->GetTypeField(), static_cast<uint32_t>(TT_P2sp));
  EXPECT_EQ(loaded->GetSubTaskAt(0)->GetStatusValue(), static_cast<uint32_t>(TS_Stopped));
  EXPECT_EQ(loaded->GetDownloadSubTaskIds(), (std::vector<uint64_t>{btId, p2spId}));
  // Both sums equal those from before the restart, though no UpdateSubTaskInfo call was made on
  // the loaded group.
  EXPECT_EQ(loaded->GetRefreshTable().Aggregate().ResourceSize, 1300u);
  EXPECT_EQ(loaded->GetMainData().TotalReceiveValidSize, 700u);
}

}  // namespace
}  // namespace tessary::test
