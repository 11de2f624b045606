#include "task/CTaskT.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tessary/ResultCodes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/task/basic/TaskTestFixture.h"
#include "tests/task/main/MainTestTask.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class TaskMainTest : public TaskTestFixture {
 protected:
  void SetUp() override {
    TaskTestFixture::SetUp();
    basic_->SetStatusField(TS_StandBy);
    main_ = new MainTestTask;
    main_->SetTaskMgr(&taskMgr_);
    main_->data.Flags |= TaskMainData::kCommitted;
    basic_->SetMain(main_);
  }
  TestTaskExtra* LoadFull(bool temporary = false) {
    auto* extra = new TestTaskExtra;
    extra->SetTemporaryFlag(temporary);
    main_->SetExtra(extra);
    return extra;
  }
  std::vector<MadeCommand::Kind> PostedKinds() const {
    std::vector<MadeCommand::Kind> kinds;
    for (const MadeCommand& made : processor_->posted) kinds.push_back(made.kind);
    return kinds;
  }
  std::vector<CTaskCacheItem*> MainPinned() { return taskMgr_.GetTaskCache().CopyPinList(CTaskCache::kMainPinned); }

  MainTestTask* main_ = nullptr;  // held by basic_
};

// The first outside holder pins the task once and keeps its record alive;
// the last one going moves it to the released list, and a new holder pins
// it again (the recorded position was reset to the list's end).
TEST_F(TaskMainTest, OutsideHoldersPinAndUnpinTheTask) {
  EXPECT_TRUE(main_->IsReleasable());
  ITask* first = nullptr;
  ASSERT_EQ(main_->GetTaskInterface(&first), S_OK);
  EXPECT_EQ(main_->GetRefCount(), 2u);
  ASSERT_EQ(MainPinned().size(), 1u);
  EXPECT_EQ(MainPinned().front(), basic_.Get());

  ITask3* second = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_ITask3, reinterpret_cast<void**>(&second)), S_OK);
  taskMgr_.RegisterTask(basic_.Get());
  EXPECT_EQ(MainPinned().size(), 1u) << "a pinned task is not appended again";

  // The record outlives the client's reference to it: the cache and the
  // pinned main object hold theirs.
  CTaskBasic* record = basic_.Get();
  basic_.Detach();
  EXPECT_EQ(record->Release(), 2u);

  second->Release();
  EXPECT_EQ(MainPinned().size(), 1u);
  record->AddRef();  // back to the fixture's reference before the last holder goes
  basic_.Attach(record);
  first->Release();
  EXPECT_TRUE(MainPinned().empty());
  EXPECT_TRUE(taskMgr_.GetTaskCache().IsReleased(basic_.Get()));

  ITask* again = nullptr;
  ASSERT_EQ(main_->GetTaskInterface(&again), S_OK);
  EXPECT_EQ(MainPinned().size(), 1u);
  EXPECT_FALSE(taskMgr_.GetTaskCache().IsReleased(basic_.Get()));
  again->Release();
}

TEST_F(TaskMainTest, QueryInterfaceAnswersEveryTaskInterface) {
  for (const IID& iid : {IID_ITask, IID_ITask3, IID_ITask5, IID_ITask6, IID_ITask7, IID_ITask8, IID_ITask9}) {
    IUnknown* unknown = nullptr;
    ASSERT_EQ(main_->QueryInterface(iid, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
  }
  void* implementation = nullptr;
  ASSERT_EQ(main_->QueryInterface(IID_NULL, &implementation), S_OK);
  EXPECT_EQ(implementation, static_cast<CTask*>(main_));
  EXPECT_EQ(main_->GetRefCount(), 1u) << "the implementation object comes without a reference";
  EXPECT_EQ(main_->QueryInterface(IID_ITask, nullptr), E_POINTER);
}

// A row creation that fails is the caller's failure and leaves the task
// uncommitted, so later setters never update rows that do not exist.
TEST_F(TaskMainTest, CommitReportsAFailedRowCreationAndCommitsOnce) {
  main_->data.Flags = 0;
  main_->rowsCreated = false;
  EXPECT_EQ(main_->Commit(), E_FAIL);
  EXPECT_EQ(main_->IsCommited(), S_FALSE);

  main_->rowsCreated = true;
  EXPECT_EQ(main_->Commit(), S_OK);
  EXPECT_EQ(main_->IsCommited(), S_OK);
  EXPECT_EQ(main_->Commit(), S_OK);
  EXPECT_EQ(main_->storageRecords, 2) << "a second Commit creates nothing";
}

TEST_F(TaskMainTest, CommitOfATemporaryTaskCreatesNoRows) {
  main_->data.Flags = 0;
  LoadFull(/*temporary=*/true);
  EXPECT_EQ(main_->Commit(), S_OK);
  EXPECT_EQ(main_->IsCommited(), S_OK);
  EXPECT_EQ(main_->storageRecords, 0);
}

// Each setter's result on a change and on a repeat, and what a stored task
// posts. Guards against a repeat that posts, or a change that is not stored.
TEST_F(TaskMainTest, SettersStoreChangesOnlyOnce) {
  EXPECT_EQ(main_->SetSavePath(u"/data/dl"), S_OK);
  EXPECT_EQ(main_->data.SavePath, u"/data/dl/");
  EXPECT_EQ(main_->SetSavePath(u"/data/dl/"), S_OK);
  EXPECT_EQ(main_->SetDescription(u"notes"), S_OK);
  EXPECT_EQ(main_->SetDescription(u"notes"), S_OK);
  EXPECT_EQ(main_->SetName(u"film.mp4"), S_OK);
  EXPECT_EQ(main_->SetName(u"film.mp4"), S_FALSE);
  EXPECT_EQ(main_->IsAdditionalFlagOn(1), S_FALSE);
  EXPECT_EQ(main_->SetAdditionalFlag(1, TRUE), S_OK);
  EXPECT_EQ(main_->SetAdditionalFlag(1, TRUE), S_FALSE);
  EXPECT_EQ(main_->IsAdditionalFlagOn(1), S_OK);
  EXPECT_EQ(main_->SetResourceSize(0, FALSE), 0u);
  EXPECT_EQ(main_->SetResourceSize(500, FALSE), 1u);
  main_->SetFileCreated(TRUE);
  main_->SetFileCreated(TRUE);

  using K = MadeCommand;
  EXPECT_EQ(PostedKinds(), (std::vector<MadeCommand::Kind>{K::kSavePath, K::kDescription, K::kName,
                                                           K::kAdditionFlag, K::kResourceSize, K::kFileCreated}));
  EXPECT_EQ(processor_->posted[0].text, u"/data/dl/");
  EXPECT_EQ(processor_->posted[3].first, 0x2u) << "the whole flag word is stored";
}

TEST_F(TaskMainTest, ATemporaryTaskChangesInMemoryAndPostsNothing) {
  LoadFull(/*temporary=*/true);
  EXPECT_EQ(main_->SetName(u"a.mkv"), S_OK);
  EXPECT_EQ(main_->SetResourceSize(10, TRUE), 0u);
  EXPECT_EQ(main_->data.ResourceSize, 10u);
  EXPECT_TRUE(processor_->posted.empty());
}

// A change merged into one already queued is saved with it: the setter
// succeeds rather than passing the queue's "absorbed" answer on as a failure.
TEST_F(TaskMainTest, AChangeMergedIntoAQueuedOneSucceeds) {
  processor_->absorb = TRUE;
  EXPECT_EQ(main_->SetDescription(u"notes"), S_OK);
  EXPECT_EQ(main_->SetSavePath(u"/data/dl"), S_OK);
  EXPECT_EQ(main_->SetName(u"film.mp4"), S_OK);
  EXPECT_EQ(main_->SetAdditionalFlag(1, TRUE), S_OK);
  EXPECT_EQ(processor_->posted.size(), 4u);
}

TEST_F(TaskMainTest, AFailedCommandIsTheSettersFailure) {
  maker_.failure = E_OUTOFMEMORY;
  EXPECT_EQ(main_->SetDescription(u"x"), E_OUTOFMEMORY);
  EXPECT_EQ(main_->data.Description, u"x");
}

TEST_F(TaskMainTest, ChangeNameAndRenameFollowTheStatus) {
  basic_->SetStatusField(TS_Started);
  EXPECT_EQ(main_->ChangeName(u"b"), KRN_E_TASK_ACTIVE);
  EXPECT_EQ(main_->Rename(u"b"), KRN_E_TASK_NOT_COMPLETED);
  basic_->SetStatusField(TS_Succeeded);
  EXPECT_EQ(main_->ChangeName(u"b"), KRN_E_TASK_COMPLETED);
}

// Rename moves the file inside its folder only; a name that would leave the
// folder is refused before anything on disk is touched.
TEST_F(TaskMainTest, RenameMovesTheFileWithinItsFolder) {
  std::filesystem::path folder = MakeTempDir("rename");
  std::ofstream(folder / "old.bin") << "x";
  main_->data.SavePath = std::u16string(folder.u16string()) + u"/";
  main_->data.Name = u"old.bin";
  basic_->SetStatusField(TS_Succeeded);

  for (const char16_t* bad : {u"../escape.bin", u"..", u"sub/x.bin"}) {
    EXPECT_EQ(main_->Rename(bad), E_INVALIDARG) << std::string(bad, bad + 2);
  }
  EXPECT_EQ(main_->Rename(u"new.bin"), S_OK);
  EXPECT_TRUE(std::filesystem::exists(folder / "new.bin"));
  EXPECT_EQ(main_->data.Name, u"new.bin");

  std::ofstream(folder / "taken.bin") << "y";
  EXPECT_EQ(main_->Rename(u"taken.bin"), KRN_E_FILE_EXISTS);
  std::filesystem::remove(folder / "new.bin");
  EXPECT_EQ(main_->Rename(u"other.bin"), KRN_E_FILE_NOT_FOUND);
  EXPECT_EQ(main_->data.Name, u"new.bin");
}

TEST_F(TaskMainTest, AForbiddenStartFailsTheTask) {
  TestTaskExtra* extra = LoadFull();
  extra->data.Flags |= TaskFullData::kForbidden;
  main_->data.SavePath = std::u16string(MakeTempDir("forbidden").u16string()) + u"/";
  int32_t handle = CTask::kNoEngineTask;
  EXPECT_EQ(main_->StartInEngine(handle), E_FAIL);
  EXPECT_EQ(basic_->GetStatusValue(), TS_Failed);
  EXPECT_EQ(extra->data.FailureErrorCode, TFEC_Forbidden);
  EXPECT_EQ(extra->data.StopReason, TSR_Forbidden);
  EXPECT_FALSE(main_->HasEngineTask());
}

// Dropped partial data restarts the counters before the start goes on, and
// the start answers that code; deleting the engine task gives back the
// references it held.
TEST_F(TaskMainTest, DiscardedEngineDataResetsTheCounters) {
  LoadFull();
  main_->data.TotalReceiveSize = 100;
  main_->data.TotalReceiveValidSize = 90;
  main_->data.Flags |= TaskMainData::kFileCreated;
  main_->createResult = KRN_E_TASK_DATA_DISCARDED;
  main_->data.SavePath = std::u16string(MakeTempDir("discarded").u16string()) + u"/";
  int32_t handle = CTask::kNoEngineTask;
  EXPECT_EQ(main_->StartInEngine(handle), KRN_E_TASK_DATA_DISCARDED);
  EXPECT_EQ(main_->data.TotalReceiveSize, 0u);
  EXPECT_EQ(main_->data.TotalReceiveValidSize, 0u);
  EXPECT_EQ(main_->data.Flags & TaskMainData::kFileCreated, 0u);
  EXPECT_TRUE(main_->HasEngineTask());
  // The record's, the engine task's, and the full object's while the engine
  // task holds it.
  EXPECT_EQ(main_->GetRefCount(), 3u);

  main_->DeleteInEngine();
  EXPECT_FALSE(main_->HasEngineTask());
  EXPECT_EQ(main_->GetRefCount(), 1u);
}

TEST_F(TaskMainTest, DeleteInEngineClosesTheOpenRun) {
  LoadFull();
  int32_t handle = CTask::kNoEngineTask;
  ASSERT_EQ(main_->PrepareEngineTask(handle), S_OK);
  main_->SetDownloadStartTick(1000);
  clock_.Advance(2900);
  main_->DeleteInEngine();
  EXPECT_EQ(main_->data.DownloadingPeriod, 2u);
  EXPECT_EQ(main_->data.DownloadStartTick, 0u);
}

// After an engine crash: the status each task ends in, and that every one
// loses its engine task.
TEST_F(TaskMainTest, CrashRestartMovesStatusesAndDropsTheEngineTask) {
  struct Row {
    const char* label;
    uint32_t from;
    bool background;
    uint32_t to;
  } rows[] = {
      {"start pending passes through started", TS_StartPending, false, TS_StartWaiting},
      {"started waits again", TS_Started, false, TS_StartWaiting},
      {"a background task stops", TS_Started, true, TS_Stopped},
      {"stop pending stops", TS_StopPending, false, TS_Stopped},
      {"stopped stays", TS_Stopped, false, TS_Stopped},
  };
  LoadFull();
  for (const Row& row : rows) {
    basic_->SetStatusField(row.from);
    basic_->SetBackgroundFlag(row.background ? TRUE : FALSE);
    int32_t handle = CTask::kNoEngineTask;
    ASSERT_EQ(main_->PrepareEngineTask(handle), S_OK) << row.label;
    main_->RestartAfterEngineCrash();
    EXPECT_EQ(basic_->GetStatusValue(), row.to) << row.label;
    EXPECT_FALSE(main_->HasEngineTask()) << row.label;
    EXPECT_EQ(main_->GetRefCount(), 1u) << row.label;
  }
}

}  // namespace
}  // namespace tessary::test
