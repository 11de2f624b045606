// What a group stores and what a later start reads back: its row, its
// sub-tasks' membership and choice, the stored order and settings; and the
// sizes it sums from loaded and from stored sub-tasks.

#include "task/channel/TaskBlockList.h"
#include "tests/tasktypes/group/GroupTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class GroupTaskStoreTest : public GroupTaskFixture {
 protected:
  std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes) {
      text += digits[byte >> 4];
      text += digits[byte & 15];
    }
    return text;
  }
};

TEST_F(GroupTaskStoreTest, MembershipOrderChoiceAndSettingsComeBackAfterARestart) {
  CP2spTask* a = NewSubTask(u"a");
  CP2spTask* b = NewSubTask(u"b");
  CommitAndStore(a, p2spTable_);
  CommitAndStore(b, p2spTable_);
  CGroupTask* group = NewGroup(u"my:group");
  EXPECT_EQ(group->GetMainData().Name, u"my_group");
  const uint64_t id = IdOf(group);
  // Membership of a group not stored yet is written with its row, never
  // before it: a sub-task must not point at a group that is not there.
  ASSERT_EQ(Insert(group, {a, b}, CGroupTask::kAppend), S_OK);
  ASSERT_EQ(group->SetDownloadTask(1, TRUE), S_OK);
  CommitAndStore(NewSubTask(u"barrier"), p2spTable_);  // what was posted before it has run
  EXPECT_EQ(Column(taskBase_, "GroupTaskId", IdOf(a)), -1);
  EXPECT_EQ(Column(taskBase_, "DownloadSubTask", IdOf(b)), 0);
  CommitAndStore(group, groupTable_);
  EXPECT_EQ(Column(taskBase_, "GroupTaskId", IdOf(a)), static_cast<int64_t>(id));
  EXPECT_EQ(Column(taskBase_, "DownloadSubTask", IdOf(b)), 1);
  EXPECT_EQ(Column(taskBase_, "DownloadSubTask", IdOf(a)), 0);

  // Changes of a stored group are written as they happen.
  CP2spTask* c = NewSubTask(u"c");
  CommitAndStore(c, p2spTable_);
  ASSERT_EQ(Insert(group, {c}, 0), S_OK);
  ASSERT_EQ(group->SetDownloadTask(1, TRUE), S_OK);  // a
  ASSERT_EQ(group->SetDownloadTask(2, FALSE), S_OK);  // b
  ASSERT_EQ(group->DownloadInOrder(TRUE), S_OK);
  ASSERT_EQ(group->SetDownloadingSubTaskCount(2), S_OK);
  EXPECT_EQ(group->SetDownloadingSubTaskCount(2), S_FALSE);
  ASSERT_EQ(group->SetSmartMoveTimeout(30), S_OK);
  ASSERT_TRUE(StoredAs(groupTable_, "SmartMoveTimeout", id, 30));
  EXPECT_EQ(Column(taskBase_, "GroupTaskId", IdOf(c)), static_cast<int64_t>(id));
  EXPECT_EQ(Column(taskBase_, "DownloadSubTask", IdOf(b)), 0);
  EXPECT_EQ(Column(groupTable_, "DownloadingSubTaskCount", id), 2);
  const std::vector<uint64_t> order = {IdOf(c), IdOf(a), IdOf(b)};
  const uint64_t idOfA = IdOf(a);

  CGroupTask* loaded = LoadGroupBack(id, 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(SubTaskIdsOf(loaded), order);
  EXPECT_EQ(loaded->GetDownloadSubTaskIds(), std::vector<uint64_t>{idOfA});
  EXPECT_TRUE(loaded->GetDownloadInOrderField());
  EXPECT_EQ(loaded->GetDownloadingSubTaskCountField(), 2u);
  EXPECT_EQ(loaded->GetSmartMoveTimeoutField(), 30u);
  EXPECT_EQ(loaded->GetMainData().Name, u"my_group");
  for (uint64_t subTaskId : order) {
    auto* sub = dynamic_cast<CTaskBasic*>(taskMgr_.GetTaskCache().FindTask(subTaskId));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetOwnerGroupTask(), loaded->CTask::GetBasic());
    EXPECT_EQ(sub->GetTypeField(), static_cast<uint32_t>(TT_P2sp));
  }
}

// Guards the statistics of loaded and unloaded chosen sub-tasks: what a
// loaded one holds counts at once; an unloaded one's stored sizes and block
// sums arrive with the refresh read, and the group's figures follow.
TEST_F(GroupTaskStoreTest, SizesAreSummedFromLoadedAndStoredSubTasks) {
  CP2spTask* stored = NewSubTask(u"stored");
  CP2spTask* loadedLater = NewSubTask(u"loaded");
  CommitAndStore(stored, p2spTable_);
  CommitAndStore(loadedLater, p2spTable_);
  CGroupTask* group = NewGroup();
  const uint64_t id = IdOf(group);
  const uint64_t storedId = IdOf(stored), loadedId = IdOf(loadedLater);
  ASSERT_EQ(Insert(group, {stored, loadedLater}, CGroupTask::kAppend), S_OK);
  CommitAndStore(group, groupTable_);
  ASSERT_TRUE(StoredAs(taskBase_, "GroupTaskId", storedId, static_cast<int64_t>(id)));
  // Progress of the stored sub-task, as an earlier run left it.
  const std::vector<TaskBlockItem> blocks = {{0, 300, 0}, {300, 700, 2}, {700, 800, 0}};
  db_.Exec("UPDATE " + taskBase_ + " SET TotalReceiveSize=800, TotalReceiveValidSize=800, ResourceSize=1000, " +
           "BlockInfo=X'" + Hex(WriteTaskBlockList(blocks)) + "' WHERE TaskId=" + std::to_string(storedId));

  CGroupTask* loaded = LoadGroupBack(id, 1);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetSubTaskCount(), 2u);
  EXPECT_EQ(loaded->CTask::GetBasic()->GetStatusValue(), static_cast<uint32_t>(TS_StandBy));
  // The unloaded sub-task: its stored figures are read.
  ASSERT_EQ(loaded->SetDownloadTask(0, TRUE), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return loaded->GetMainData().ResourceSize == 1000; }, kLoadPumpTimeoutMs));
  const SubTaskRefreshInfo& sums = loaded->GetRefreshTable().Aggregate();
  EXPECT_EQ(sums.TotalReceiveSize, 800u);
  EXPECT_EQ(sums.ChannelSizes[0], 400u);
  EXPECT_EQ(sums.ChannelSizes[2], 400u);
  EXPECT_EQ(loaded->GetMainData().TotalReceiveValidSize, 800u);
  EXPECT_EQ(loaded->CTask::GetExtra()->GetTotalReceiveSizes()[2], 400u);
  // The stored sub-task is Stopped at StandBy: the idle group is stopped.
  EXPECT_EQ(loaded->CTask::GetBasic()->GetStatusValue(), static_cast<uint32_t>(TS_Stopped));

  // The other one loaded to the full level: its figures count at once.
  auto* second = dynamic_cast<CTaskBasic*>(taskMgr_.GetTaskCache().FindTask(loadedId));
  ASSERT_NE(second, nullptr);
  ITaskBasic* tasks[] = {second};
  GroupLoadCallback callback;
  ASSERT_EQ(taskMgr_.LoadTaskAsync(tasks, 1, 1, &callback, 0), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
  ASSERT_NE(second->GetExtra(), nullptr);
  second->GetMain()->SetResourceSizeField(500, TRUE);
  second->GetMain()->SetTotalReceiveValidSizeField(500, TRUE);
  second->SetStatusField(TS_Succeeded);
  BasicOf(loaded)->SetStatusField(TS_Stopped);
  ASSERT_EQ(loaded->SetDownloadTask(1, TRUE), S_OK);
  EXPECT_EQ(loaded->GetMainData().ResourceSize, 1500u);  // no read needed
  EXPECT_EQ(loaded->GetMainData().TotalReceiveValidSize, 1300u);
  // Unchoosing the stored one takes exactly its part away; the group is
  // then finished.
  ASSERT_EQ(loaded->SetDownloadTask(0, FALSE), S_OK);
  EXPECT_EQ(loaded->GetMainData().ResourceSize, 500u);
  EXPECT_EQ(loaded->GetRefreshTable().Aggregate().ChannelSizes[0], 0u);
  EXPECT_EQ(BasicOf(loaded)->GetStatusValue(), static_cast<uint32_t>(TS_Succeeded));
  EXPECT_NE(loaded->GetMainData().CompletionTime, 0u);
}

// Guards a read that comes back after its sub-task was unchosen again: it
// must not bring the sub-task's sizes back into the group.
TEST_F(GroupTaskStoreTest, AReadForASubTaskUnchosenMeanwhileAddsNothing) {
  CP2spTask* sub = NewSubTask(u"sub");
  CommitAndStore(sub, p2spTable_);
  CGroupTask* group = NewGroup();
  const uint64_t id = IdOf(group), subId = IdOf(sub);
  ASSERT_EQ(Insert(group, {sub}, CGroupTask::kAppend), S_OK);
  CommitAndStore(group, groupTable_);
  ASSERT_TRUE(StoredAs(taskBase_, "GroupTaskId", subId, static_cast<int64_t>(id)));
  db_.Exec("UPDATE " + taskBase_ + " SET TotalReceiveSize=900, ResourceSize=900 WHERE TaskId=" +
           std::to_string(subId));
  CGroupTask* loaded = LoadGroupBack(id, 0);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->SetDownloadTask(0, TRUE), S_OK);   // posts the read
  ASSERT_EQ(loaded->SetDownloadTask(0, FALSE), S_OK);  // before it is back
  // A later storage command completes after the read has been handled.
  ITaskBasic* barrier[] = {loaded->GetSubTaskAt(0)};
  GroupLoadCallback callback;
  ASSERT_EQ(taskMgr_.LoadTaskAsync(barrier, 1, 0, &callback, 0), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(loaded->GetRefreshTable().GetRecordCount(), 0u);
  EXPECT_EQ(loaded->GetRefreshTable().Aggregate().TotalReceiveSize, 0u);
  EXPECT_EQ(loaded->GetMainData().ResourceSize, 0u);
}

}  // namespace
}  // namespace tessary::test
