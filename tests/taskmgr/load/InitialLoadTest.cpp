// The start-up load against a real task database in the test's folder: how
// stored rows become basic tasks, the order of the reports, the repeated and
// the failed load, and how many stored tasks one owning-thread message
// handles.

#include <string>
#include <vector>

#include "taskmgr/ITaskMgrLoadInitiallyCallback.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {
namespace {

using QzTessary::CTaskBasic;
using QzTessary::CTaskMgr;

// Records what the load reports, in order; "C" marks Complete.
class RecordingCallback final : public UncountedSink<ITaskMgrLoadInitiallyCallback> {
 public:
  // The cookie must be the 7 that LoadAndWait passes in. Ids are appended as they arrive, so the
  // tests can check order and repeats as well as presence.
  HRESULT ItemLoaded(ITaskMgr*, ULONG cookie, ITaskBasic* task) override {
    EXPECT_EQ(cookie, 7u);
    ULONGLONG id = 0;
    task->GetId(&id);
    loaded.push_back(id);
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG cookie) override {
    EXPECT_EQ(cookie, 7u);
    completions.push_back(result);
    // Notes how many items had arrived at this moment. If an item came after Complete, this number
    // would be smaller than the final size of loaded.
    itemsBeforeComplete.push_back(loaded.size());
    return S_OK;
  }

  std::vector<ULONGLONG> loaded;
  std::vector<HRESULT> completions;
  std::vector<size_t> itemsBeforeComplete;
};

class InitialLoadTest : public LoadDbFixture {
 protected:
  // Stores a top-level task row with the columns the start-up load reads.
  void StoreRow(uint64_t id, int type, int status, int64_t recycleTime = 0, int userRead = 0, int playable = 0,
                uint32_t tag = 0, const std::string& group = "NULL") {
    // The group goes into the statement as bare SQL text, so the default "NULL" stores a real null
    // and a number makes the row a sub-task of that id.
    db_.Exec("INSERT INTO " + taskBase_ +
             "(TaskId,CategoryId,Type,Status,RemovingToRecycleTime,UserRead,Playable,TagValue,GroupTaskId) VALUES(" +
             std::to_string(id) + ",-1," + std::to_string(type) + "," + std::to_string(status) + "," +
             std::to_string(recycleTime) + "," + std::to_string(userRead) + "," + std::to_string(playable) + "," +
             std::to_string(tag) + "," + group + ")");
  }
  // Runs until the first completion or the timeout. It returns at once if a completion is already
  // recorded, so a second load in the same test needs its own check. A failed ASSERT leaves only
  // this helper, and the calling test goes on.
  void LoadAndWait() {
    ASSERT_EQ(taskMgr_.LoadInitiallyAsync(&callback_, 7), S_OK);
    ASSERT_TRUE(platform::RunUntil([&] { return !callback_.completions.empty(); }, kLoadPumpTimeoutMs));
  }

  RecordingCallback callback_;
};

TEST_F(InitialLoadTest, StoredRowsBecomeBasicTasksWithNormalisedState) {
  struct Case {
    const char* label;  // one line on the fault each row guards against
    uint64_t id;
    int type, status;
    int64_t recycleTime;
    uint32_t wantStatus;
    bool inRecycle, background;
  };
  // The ids start at 3 << 26, which is 201326592; the 3 above bit 26 is what the counter check at
  // the end of the test depends on.
  const uint64_t base = uint64_t{3} << 26;
  const Case cases[] = {
      {"a started task is not running after a restart", base + 1, 1, 5, 0, 7, false, false},
      {"a seeding task counts as succeeded", base + 2, 2, 10, 0, 8, false, false},
      {"a failed task stays failed", base + 3, 3, 9, 0, 9, false, false},
      {"status 0 stays 0", base + 4, 4, 0, 0, 0, false, false},
      {"a pending start is stopped", base + 5, 1, 4, 0, 7, false, false},
      {"a stored magnet task comes back", base + 6, 5, 1, 0, 1, false, false},
      {"recycle time -1 marks a background task outside the bin", base + 7, 1, 8, -1, 8, false, true},
      {"a recycle time stamp puts the task in the bin", base + 8, 1, 7, 123456789, 7, true, false},
  };
  for (const Case& c : cases) StoreRow(c.id, c.type, c.status, c.recycleTime);
  StoreRow(base + 20, 6, 1);                                    // unknown type
  StoreRow(base + 21, 1, 1, 0, 0, 0, 0, std::to_string(base + 4));  // a group's sub-task
  // The one row with the read and playable columns and a tag set, to show that each reaches the
  // task.
  StoreRow(base + 22, 1, 1, 0, 1, 1, 0x50);

  LoadAndWait();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTaskBasic* task = Cached(c.id);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetTypeField(), static_cast<uint32_t>(c.type));
    EXPECT_EQ(task->GetStatusValue(), c.wantStatus);
    EXPECT_EQ(task->IsInRecycleBin(), c.inRecycle);
    EXPECT_EQ((task->GetFlags() & CTaskBasic::kBackground) != 0, c.background);
    // The start-up load builds the basic task only, so the level stays 0.
    EXPECT_EQ(task->GetLoadLevel(), 0u);
  }
  EXPECT_EQ(Cached(base + 20), nullptr);
  EXPECT_EQ(Cached(base + 21), nullptr);
  CTaskBasic* flagged = Cached(base + 22);
  ASSERT_NE(flagged, nullptr);
  EXPECT_NE(flagged->GetFlags() & CTaskBasic::kUserRead, 0);
  EXPECT_NE(flagged->GetFlags() & CTaskBasic::kPlayable, 0);
  EXPECT_EQ(flagged->GetTagValueField(), 0x50u);

  // The eight cases and the flagged row make nine reports; the unknown type and the sub-task are
  // neither cached nor reported.
  EXPECT_EQ(callback_.loaded.size(), std::size(cases) + 1);
  // ASSERT, because front() on the next line needs at least one completion.
  ASSERT_EQ(callback_.completions, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(callback_.itemsBeforeComplete.front(), callback_.loaded.size());
  EXPECT_TRUE(taskMgr_.IsLoadedInitially());
  // One past the 3 held above bit 26 of the stored ids, so ids made from the counter later do not
  // meet the stored ones.
  EXPECT_EQ(taskMgr_.GetTaskIdCounter(), 4u);
}

TEST_F(InitialLoadTest, ACachedTaskKeepsItsPlaceAndALaterLoadCompletesAtOnce) {
  const uint64_t id = (uint64_t{2} << 26) + 9;
  // Stored with status 8, while the task registered below keeps its initial 0, so the two can be
  // told apart after the load.
  StoreRow(id, 1, 8);
  platform::ComPtr<CTaskBasic> early;
  ASSERT_EQ(CTaskBasic::Create(early), S_OK);
  early->SetTaskId(id);
  early->SetTypeField(1);
  ASSERT_TRUE(taskMgr_.RegisterTask(early.Get()));

  LoadAndWait();
  EXPECT_EQ(Cached(id), early.Get());
  // The stored 8 was not written over the cached task: a row whose id is already cached changes
  // nothing and is not reported.
  EXPECT_EQ(early->GetStatusValue(), 0u);
  EXPECT_TRUE(callback_.loaded.empty());

  // Done already: Complete comes before the call returns, and nothing is posted.
  EXPECT_EQ(taskMgr_.LoadInitiallyAsync(&callback_, 7), S_FALSE);
  // Checked with no waiting in between, which proves that the second completion came during the
  // call.
  EXPECT_EQ(callback_.completions, (std::vector<HRESULT>{S_OK, S_OK}));
}

TEST_F(InitialLoadTest, AFailedReadStillEndsTheLoad) {
  // Without the table the read fails, yet Complete must still arrive or LoadAndWait would time
  // out.
  db_.Exec("DROP TABLE " + taskBase_);
  LoadAndWait();
  EXPECT_EQ(callback_.completions, std::vector<HRESULT>{E_FAIL});
  EXPECT_TRUE(callback_.loaded.empty());
  EXPECT_TRUE(taskMgr_.IsLoadedInitially());
  // No row was read, so the counter stands at 1.
  EXPECT_EQ(taskMgr_.GetTaskIdCounter(), 1u);
}

TEST_F(InitialLoadTest, TenThousandTasksLoadWithNoMessageOverTheBound) {
  constexpr uint64_t kTasks = 10000;
  // One transaction around the inserts saves a commit for each of the 10,000 rows.
  db_.Exec("BEGIN");
  // Types run through 1 to 4, all known, so that no row is skipped: i = 1 gives 2 and i = 4 gives
  // 1.
  for (uint64_t i = 1; i <= kTasks; ++i) StoreRow((uint64_t{1} << 26) + i, 1 + static_cast<int>(i % 4), 7);
  db_.Exec("COMMIT");
  // Declared before the scope that installs it, so it is destroyed after that scope ends. Both
  // come after the inserts, which leaves only the load on this clock.
  SteppingClock clock;
  platform::ScopedClock use(clock);

  LoadAndWait();

  ASSERT_EQ(callback_.loaded.size(), kTasks);
  EXPECT_EQ(callback_.itemsBeforeComplete, std::vector<size_t>{kTasks});
  EXPECT_EQ(taskMgr_.GetTaskCache().GetTaskCount(), kTasks);
  // Rows come in row order, each once.
  for (uint64_t i = 0; i < kTasks; ++i) ASSERT_EQ(callback_.loaded[i], (uint64_t{1} << 26) + i + 1);
  const QzTessary::CSlicedWorkRunner& runner = taskMgr_.GetSlicedWorkRunner();
  // 10 ms of the counter: 10,000 rows at 20 us each needs about 40 slices.
  EXPECT_LE(runner.GetLongestSliceTicks(), 10'000'000u);
  // The floor follows from the bound: 10,000 rows at 20 us make 200 ms, and slices of at most 10
  // ms need at least 20 to cover it.
  EXPECT_GE(runner.GetSliceCount(), 20u);
}

}  // namespace
}  // namespace tessary::test
