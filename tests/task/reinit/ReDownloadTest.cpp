// ITaskBasic::ReDownload against a real task database and real files in the
// test's temporary folder: a running task is refused until it is stopped,
// then its files go, its row and record are back at the start and it starts
// again; a stored name that
// leads outside the task's folder removes nothing there; a reset that rolls
// back keeps the files and reports the failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "task/CTask.h"
#include "tessary/ResultCodes.h"
#include "tests/foundation/storage/StorageProcessorFixture.h"
#include "tests/task/start/RecordingCallback.h"
#include "tests/taskmgr/destroy/DestroyTaskFileTestSupport.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using namespace QzTessary;

// The test type with the main object's own reset, so the record's counters
// are seen going back to 0.
class ResettingTask final : public TestTask {
 public:
  void ResetForReDownload() override { CTask::ResetForReDownload(); }
};

class ReDownloadTest : public LoadDbFixture {
 protected:
  static constexpr uint64_t kId = 5;

  void TearDown() override {
    for (platform::ComPtr<CTaskBasic>* task : {&task_, &second_}) {
      if (!*task) continue;
      if (CTask* main = (*task)->GetMain()) main->DeleteInEngine();
      (*task)->SetMain(nullptr);
      task->Reset();
    }
    LoadDbFixture::TearDown();
  }

  // A stored P2sp task at the full level whose record and row say `status`,
  // with 500 bytes received and read by the user.
  void AddTask(uint32_t status, const std::u16string& name, bool engineTask) {
    main_ = AddStoredTask(kId, status, name, task_);
    if (engineTask) main_->AttachEngineTask(3);
  }
  ResettingTask* AddStoredTask(uint64_t id, uint32_t status, const std::u16string& name,
                               platform::ComPtr<CTaskBasic>& task) {
    db_.Exec("INSERT INTO " + taskBase_ +
             "(TaskId,Type,Status,SavePath,Name,TotalReceiveSize,TotalReceiveValidSize,UserRead,FileCreated) VALUES(" +
             std::to_string(id) + ",1," + std::to_string(status) + ",'" + WideToUtf8String(WidePath(save_)) +
             "/','" + WideToUtf8String(name) + "',500,500,1,1)");
    db_.Exec("INSERT INTO " + TableNamed("P2spTask") + "(TaskId,VideoHeadFirstStatus) VALUES(" + std::to_string(id) +
             ",3)");
    EXPECT_EQ(CTaskBasic::Create(task), S_OK);
    task->SetTaskId(id);
    task->SetTypeField(TT_P2sp);
    task->SetStatusField(status);
    EXPECT_TRUE(taskMgr_.RegisterTask(task.Get()));
    auto* main = new ResettingTask;
    main->SetTaskMgr(&taskMgr_);
    main->data.Flags |= TaskMainData::kCommitted | TaskMainData::kFileCreated;
    main->SetSavePathField(WidePath(save_));
    main->SetNameField(name);
    main->data.TotalReceiveSize = main->data.TotalReceiveValidSize = 500;
    task->SetMain(main);
    main->SetExtra(new TestTaskExtra);
    return main;
  }
  bool PumpUntilCalledBack() {
    return platform::RunUntil([&] { return !callback_.results.empty() && !commandMgr_->IsBusy(); },
                              kLoadPumpTimeoutMs);
  }
  std::string Row(uint64_t id = kId) {
    return db_.QueryText("SELECT Status||','||TotalReceiveSize||','||UserRead||','||FileCreated FROM " + taskBase_ +
                         " WHERE TaskId=" + std::to_string(id));
  }

  const fs::path root_ = MakeTempDir("redownload");
  const fs::path save_ = root_ / "save";
  platform::ComPtr<CTaskBasic> task_;
  ResettingTask* main_ = nullptr;  // held by task_
  platform::ComPtr<CTaskBasic> second_;
  RecordingCallback callback_;
};

TEST_F(ReDownloadTest, ARunningTaskIsRefusedThenOnceStoppedLosesItsFilesAndStartsAgain) {
  AddTask(TS_Started, u"movie.bin", true);
  TouchFile(save_ / "movie.bin.qznq");
  TouchFile(save_ / "movie.bin.qznq.cfg");
  TouchFile(save_ / "other.bin");
  main_->onEngineQuery = [this] {
    if (task_->GetStatusValue() == TS_StopPending) task_->SetStatus(TS_Stopped);
  };

  EXPECT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), KRN_E_TASK_ACTIVE);
  EXPECT_TRUE(fs::exists(save_ / "movie.bin.qznq")) << "nothing changes while it runs";
  EXPECT_EQ(task_->GetStatusValue(), TS_Started);

  RecordingCallback stopped;
  ASSERT_TRUE(SUCCEEDED(task_->Stop(&stopped, kCookie)));
  ASSERT_TRUE(platform::RunUntil([&] { return task_->GetStatusValue() == TS_Stopped; }, kLoadPumpTimeoutMs));
  ASSERT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), S_OK);
  ASSERT_TRUE(PumpUntilCalledBack());

  EXPECT_EQ(main_->engineStops, 1);
  EXPECT_FALSE(main_->HasEngineTask());
  EXPECT_FALSE(fs::exists(save_ / "movie.bin.qznq"));
  EXPECT_FALSE(fs::exists(save_ / "movie.bin.qznq.cfg"));
  EXPECT_TRUE(fs::exists(save_ / "other.bin")) << "not the task's file";
  // Reset (status 1), then the restart's own status change is stored.
  EXPECT_EQ(Row(), std::to_string(TS_StartWaiting) + ",0,0,0");
  EXPECT_EQ(db_.QueryInt("SELECT VideoHeadFirstStatus FROM " + TableNamed("P2spTask")), 0);
  EXPECT_EQ(main_->data.TotalReceiveSize, 0u);
  EXPECT_EQ(main_->data.Flags & TaskMainData::kFileCreated, 0u);
  EXPECT_EQ(task_->IsUserRead(), S_FALSE);
  // The test type cannot make an engine task: the restart's own outcome
  // reaches the callback, and the task waits to start again.
  EXPECT_EQ(callback_.results, std::vector<HRESULT>{E_NOTIMPL});
  EXPECT_TRUE(callback_.sourcesAndCookiesRight);
  EXPECT_EQ(task_->GetStatusValue(), TS_StartWaiting);
  EXPECT_FALSE(task_->IsReInitializing());
}

// Re-downloads posted while the first still waits run as one command: one
// reset of TaskBase over both rows, both tasks' files gone, and each caller
// hears its own task's restart.
TEST_F(ReDownloadTest, ReDownloadsQueuedTogetherRunAsOne) {
  constexpr uint64_t kSecondId = 6;
  AddTask(TS_Succeeded, u"a.bin", false);
  AddStoredTask(kSecondId, TS_Failed, u"b.bin", second_);
  TouchFile(save_ / "a.bin");
  TouchFile(save_ / "b.bin.qznq");
  platform::Event gate{platform::EventReset::kManual};
  platform::Event reached{platform::EventReset::kManual};
  HRESULT gated = E_PENDING;
  ASSERT_EQ(commandMgr_->ExecuteCommand(
                std::make_unique<storage_test::InsertCommand>(std::vector<std::string>{}, &gated, &gate, &reached)),
            S_OK);
  ASSERT_EQ(reached.Wait(kLoadPumpTimeoutMs), WAIT_OBJECT_0) << "the worker never took the gate";
  RecordingCallback secondCallback;
  ASSERT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), S_OK);
  ASSERT_EQ(second_->ReDownload(FALSE, &secondCallback, kCookie), S_OK) << "absorbed counts as posted";
  db_.ClearTrace();
  gate.Set();
  ASSERT_TRUE(platform::RunUntil(
      [&] { return !callback_.results.empty() && !secondCallback.results.empty() && !commandMgr_->IsBusy(); },
      kLoadPumpTimeoutMs));

  const std::vector<std::string> resets = db_.TraceStartingWith("UPDATE " + taskBase_ + " SET Status=1,");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_NE(resets[0].find("IN (5,6)"), std::string::npos) << resets[0];
  EXPECT_FALSE(fs::exists(save_ / "a.bin"));
  EXPECT_FALSE(fs::exists(save_ / "b.bin.qznq"));
  for (uint64_t id : {kId, kSecondId}) {
    EXPECT_EQ(Row(id), std::to_string(TS_StartWaiting) + ",0,0,0") << id;
  }
  // The test type cannot make an engine task: each caller hears its own restart.
  EXPECT_EQ(callback_.results, std::vector<HRESULT>{E_NOTIMPL});
  EXPECT_EQ(secondCallback.results, std::vector<HRESULT>{E_NOTIMPL});
  EXPECT_FALSE(task_->IsReInitializing());
  EXPECT_FALSE(second_->IsReInitializing());
}

// A stored name that climbs out of the task's folder is refused: the file
// it names stays, and the re-initialise still resets the task.
TEST_F(ReDownloadTest, AHostileStoredNameRemovesNothingOutsideTheTaskFolder) {
  AddTask(TS_Stopped, u"../victim.bin", false);
  TouchFile(root_ / "victim.bin.qznq");
  TouchFile(root_ / "victim.bin.qznq.cfg");

  ASSERT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), S_OK);
  EXPECT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), KRN_E_TASK_PENDING) << "one at a time";
  EXPECT_EQ(task_->StartTask(FALSE, &callback_, kCookie, CTask::kNoEngineTask), KRN_E_TASK_PENDING)
      << "no start while the files go";
  ASSERT_TRUE(PumpUntilCalledBack());

  EXPECT_TRUE(fs::exists(root_ / "victim.bin.qznq"));
  EXPECT_TRUE(fs::exists(root_ / "victim.bin.qznq.cfg"));
  EXPECT_EQ(Row(), std::to_string(TS_StartWaiting) + ",0,0,0");
  EXPECT_EQ(callback_.results, std::vector<HRESULT>{E_NOTIMPL});
}

// The reset of the rows fails (the type's table is gone): nothing is reset,
// no file is removed, and the caller hears the failure instead of a start.
TEST_F(ReDownloadTest, AResetThatRollsBackKeepsFilesAndReportsTheFailure) {
  AddTask(TS_Succeeded, u"done.bin", false);
  TouchFile(save_ / "done.bin");
  db_.Exec("DROP TABLE " + TableNamed("P2spTask"));

  ASSERT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), S_OK);
  ASSERT_TRUE(PumpUntilCalledBack());

  ASSERT_EQ(callback_.results.size(), 1u);
  EXPECT_TRUE(FAILED(callback_.results[0]));
  EXPECT_TRUE(fs::exists(save_ / "done.bin"));
  EXPECT_EQ(Row(), "8,500,1,1");
  EXPECT_EQ(task_->GetStatusValue(), TS_Succeeded);
  EXPECT_EQ(main_->data.TotalReceiveSize, 500u);
  EXPECT_FALSE(task_->IsReInitializing());
}

// A caller that re-downloads again from its callback finds the task waiting
// to start again, so active: refused, and the first run's mark is gone once
// it ends.
TEST_F(ReDownloadTest, ARedownloadFromTheCallbackIsRefusedWhileTheRestartWaits) {
  AddTask(TS_Stopped, u"again.bin", false);
  struct Again final : UncountedSink<ITaskBasicStartCallback> {
    HRESULT Complete(ITaskBasic*, HRESULT result, ULONG) override {
      results.push_back(result);
      again = task->ReDownload(FALSE, this, 0);
      return S_OK;
    }
    CTaskBasic* task = nullptr;
    std::vector<HRESULT> results;
    HRESULT again = E_UNEXPECTED;
  } callback;
  callback.task = task_.Get();
  ASSERT_EQ(task_->ReDownload(FALSE, &callback, 0), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.results.empty() && !commandMgr_->IsBusy(); },
                                 kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.again, KRN_E_TASK_ACTIVE);
  EXPECT_FALSE(task_->IsReInitializing());
}

TEST_F(ReDownloadTest, TasksItCannotTakeAreRefused) {
  AddTask(TS_StartPending, u"x.bin", true);
  EXPECT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), KRN_E_TASK_ACTIVE) << "a start under way";
  task_->MarkUnderDestruction();
  EXPECT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), KRN_E_TASK_ACTIVE);
  EXPECT_TRUE(callback_.results.empty());
}

}  // namespace
}  // namespace tessary::test
