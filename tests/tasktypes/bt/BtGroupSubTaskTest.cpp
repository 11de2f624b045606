// A Bt task in a group: its engine answers reach the group's record of it
// when the group downloads it, and only then.

#include <optional>

#include "tasktypes/group/CGroupTask.h"
#include "tasktypes/group/CGroupTaskType.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class BtGroupSubTaskTest : public BtTaskFixture {
 protected:
  void SetUp() override {
    BtTaskFixture::SetUp();
    groupType_.emplace(taskMgr_);
  }
  void TearDown() override {
    group_.Reset();
    groupType_.reset();
    BtTaskFixture::TearDown();
  }

  std::optional<CGroupTaskType> groupType_;
  platform::ComPtr<CGroupTask> group_;
};

// Guards against a group whose sums miss what its Bt sub-task's engine
// reports, or take in a sub-task it does not download.
TEST_F(BtGroupSubTaskTest, TheGroupRecordsTheEngineAnswersOfTheSubTaskItDownloads) {
  struct Row {
    const char* label;
    int64_t chosenAdvance;    // bytes the engine reports for the chosen sub-task; -1 completes it
    int64_t unchosenAdvance;  // for the sub-task the group does not download
    uint64_t receiveSize;     // the group's sums after the answers
    uint64_t resourceSize;
  };
  const Row rows[] = {
      {"nothing received yet", 0, 0, 0, 130},
      {"the chosen sub-task is under way", 110, 0, 110, 130},
      {"the chosen sub-task completes", -1, 0, 130, 130},
      {"only the sub-task the group leaves out moves", 0, 60, 0, 130},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    dataFolder_ = "data" + std::to_string(++number);
    group_.Reset();
    // The album with a.txt (100) and c.txt (30) selected, twice.
    CBtTask* chosen = NewTask(AlbumTorrent(), {0, 2}, u"chosen");
    CBtTask* unchosen = NewTask(AlbumTorrent(), {0, 2}, u"unchosen");
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(unchosen, nullptr);
    ASSERT_EQ(CGroupTask::Create(&taskMgr_, u"group", u"", group_), S_OK);
    for (CTask* task : std::vector<CTask*>{chosen, unchosen, group_.Get()}) {
      ASSERT_TRUE(taskMgr_.RegisterTask(task->GetBasic()));
    }
    ITaskBasic* members[] = {chosen->CTask::GetBasic(), unchosen->CTask::GetBasic()};
    ASSERT_EQ(group_->InsertTask(members, 2, CGroupTask::kAppend), S_OK);
    const ULONG first[] = {0};
    ASSERT_EQ(group_->ResetDownloadSubTask(first, 1), S_OK);

    for (auto [task, advance] : {std::pair{chosen, row.chosenAdvance}, std::pair{unchosen, row.unchosenAdvance}}) {
      CommitAndStore(task);
      const uint32_t handle = StartInEngine(task);
      task->CTask::GetBasic()->SetStatusField(TS_Started);
      if (advance < 0) {
        ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
      } else if (advance > 0) {
        ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, advance), 0);
      }
      Poll(task);
    }
    const SubTaskRefreshInfo& sums = group_->GetRefreshTable().Aggregate();
    EXPECT_EQ(sums.TotalReceiveSize, row.receiveSize);
    EXPECT_EQ(sums.ResourceSize, row.resourceSize);
  }
}

}  // namespace
}  // namespace tessary::test
