// ITaskBasic::ReDownload against a real task database and real files in the
// test's temporary folder: a running task is stopped, its files go, its row
// and record are back at the start and it starts again; a stored name that
// leads outside the task's folder removes nothing there; a reset that rolls
// back keeps the files and reports the failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "task/CTask.h"
#include "tessary/ResultCodes.h"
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
    if (task_) {
      if (CTask* main = task_->GetMain()) main->DeleteInEngine();
      task_->SetMain(nullptr);
    }
    task_.Reset();
    LoadDbFixture::TearDown();
  }

  // A stored P2sp task at the full level whose record and row say `status`,
  // with 500 bytes received and read by the user.
  void AddTask(uint32_t status, const std::u16string& name, bool engineTask) {
    db_.Exec("INSERT INTO " + taskBase_ +
             "(TaskId,Type,Status,SavePath,Name,TotalReceiveSize,TotalReceiveValidSize,UserRead,FileCreated) VALUES(" +
             std::to_string(kId) + ",1," + std::to_string(status) + ",'" + WideToUtf8String(WidePath(save_)) +
             "/','" + WideToUtf8String(name) + "',500,500,1,1)");
    db_.Exec("INSERT INTO " + TableNamed("P2spTask") + "(TaskId,VideoHeadFirstStatus) VALUES(" +
             std::to_string(kId) + ",3)");
    ASSERT_EQ(CTaskBasic::Create(task_), S_OK);
    task_->SetTaskId(kId);
    task_->SetTypeField(TT_P2sp);
    task_->SetStatusField(status);
    ASSERT_TRUE(taskMgr_.RegisterTask(task_.Get()));
    main_ = new ResettingTask;
    main_->SetTaskMgr(&taskMgr_);
    main_->data.Flags |= TaskMainData::kCommitted | TaskMainData::kFileCreated;
    main_->SetSavePathField(WidePath(save_));
    main_->SetNameField(name);
    main_->data.TotalReceiveSize = main_->data.TotalReceiveValidSize = 500;
    task_->SetMain(main_);
    main_->SetExtra(new TestTaskExtra);
    if (engineTask) main_->AttachEngineTask(3);
  }
  bool PumpUntilCalledBack() {
    return platform::RunUntil([&] { return !callback_.results.empty() && !commandMgr_->IsBusy(); },
                              kLoadPumpTimeoutMs);
  }
  std::string Row() {
    return db_.QueryText("SELECT Status||','||TotalReceiveSize||','||UserRead||','||FileCreated FROM " + taskBase_ +
                         " WHERE TaskId=" + std::to_string(kId));
  }

  const fs::path root_ = MakeTempDir("redownload");
  const fs::path save_ = root_ / "save";
  platform::ComPtr<CTaskBasic> task_;
  ResettingTask* main_ = nullptr;  // held by task_
  RecordingCallback callback_;
};

TEST_F(ReDownloadTest, ARunningTaskStopsLosesItsFilesAndStartsAgain) {
  AddTask(TS_Started, u"movie.bin", true);
  TouchFile(save_ / "movie.bin.qznq");
  TouchFile(save_ / "movie.bin.qznq.cfg");
  TouchFile(save_ / "other.bin");
  main_->onEngineQuery = [this] {
    if (task_->GetStatusValue() == TS_StopPending) task_->SetStatus(TS_Stopped);
  };

  ASSERT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), S_OK);
  ASSERT_TRUE(PumpUntilCalledBack());

  EXPECT_EQ(main_->engineStops, 1) << "stopped first";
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

// A caller that re-downloads again from its callback: the second run is not
// undone by the end of the first, so a start during it is still refused.
TEST_F(ReDownloadTest, ARedownloadFromTheCallbackKeepsItsOwnMark) {
  AddTask(TS_Stopped, u"again.bin", false);
  struct Again final : UncountedSink<ITaskBasicStartCallback> {
    HRESULT Complete(ITaskBasic*, HRESULT result, ULONG) override {
      results.push_back(result);
      if (results.size() == 1) {
        again = task->ReDownload(FALSE, this, 0);
        startDuringSecond = task->StartTask(FALSE, this, 0, CTask::kNoEngineTask);
      }
      return S_OK;
    }
    CTaskBasic* task = nullptr;
    std::vector<HRESULT> results;
    HRESULT again = E_UNEXPECTED;
    HRESULT startDuringSecond = E_UNEXPECTED;
  } callback;
  callback.task = task_.Get();
  ASSERT_EQ(task_->ReDownload(FALSE, &callback, 0), S_OK);
  // The second run's delivery is a later message of this thread: right
  // after the first one's delivery (and end) the second is still under way.
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_TRUE(task_->IsReInitializing()) << "the first run's end cleared the second's mark";
  ASSERT_TRUE(platform::RunUntil([&] { return callback.results.size() >= 2 && !commandMgr_->IsBusy(); },
                                 kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.again, S_OK);
  EXPECT_EQ(callback.startDuringSecond, KRN_E_TASK_PENDING);
  EXPECT_FALSE(task_->IsReInitializing());
}

TEST_F(ReDownloadTest, TasksItCannotTakeAreRefused) {
  AddTask(TS_StartPending, u"x.bin", true);
  EXPECT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), KRN_E_TASK_PENDING) << "a start under way";
  task_->MarkUnderDestruction();
  EXPECT_EQ(task_->ReDownload(FALSE, &callback_, kCookie), KRN_E_TASK_ACTIVE);
  EXPECT_TRUE(callback_.results.empty());
}

}  // namespace
}  // namespace tessary::test
