// The engine answer of a Bt task: what each engine answer does to the
// task's status, failure code, engine task and seeding, and to each file's
// status, sizes and hashes, driven through the stand-in engine's control;
// and the answers no scripted engine gives (a selection it keeps finishing
// short), fed to the answer directly.

#include <cstring>

#include "tasktypes/bt/CBtTaskStatusDetail.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class BtEngineSyncTest : public BtTaskFixture {
 protected:
  // A committed task of the album with a.txt and c.txt selected, started in
  // the engine; its engine handle in `handle`.
  CBtTask* StartedAlbum(uint32_t& handle, std::vector<ULONG> positions = {0, 2}) {
    CBtTask* task = NewTask(AlbumTorrent(), std::move(positions));
    if (task == nullptr) return nullptr;
    CommitAndStore(task);
    handle = StartInEngine(task);
    task->CTask::GetBasic()->SetStatusField(TS_Started);
    return task;
  }
  static uint32_t FileStatus(CBtTask* task, uint32_t position) {
    return ExtraOf(task).GetFileAt(position, false)->GetStatusField();
  }
  static uint64_t FileReceived(CBtTask* task, uint32_t position) {
    return ExtraOf(task).GetFileAt(position, false)->GetReceivedSizeField();
  }
  static ULONG FailureCode(CBtTask* task) {
    ULONG code = 0;
    static_cast<IBtTaskExtra&>(ExtraOf(task)).GetFailureErrorCode(&code);
    return code;
  }
  int64_t Calls(const char* entry) { return engine_.Control(kBrevixCallCount, 0, 0, entry); }
};

enum class Step { kAdvance, kComplete, kFail, kGone, kStopWhileStopping };

// Guards against an answer that loses a download's end, keeps an engine
// task that is over, fails with the wrong code, or reports the wrong file.
TEST_F(BtEngineSyncTest, EachEngineAnswerMovesTheTaskAndItsFiles) {
  struct Row {
    const char* label;
    Step step;
    int64_t value;
    uint32_t status;
    ULONG failureCode;
    bool engineTaskKept;
    uint32_t fileStatus[3];  // per position
    uint64_t fileReceived[3];
  };
  const Row rows[] = {
      {"a.txt arrives whole, c.txt is under way",
       Step::kAdvance,
       110,
       TS_Started,
       0,
       true,
       {kBtFileComplete, kBtFileUnreported, kBtFileDownloading},
       {100, 0, 10}},
      {"the selection completes and the task seeds",
       Step::kComplete,
       0,
       TS_Seeding,
       0,
       false,
       {kBtFileComplete, kBtFileUnreported, kBtFileComplete},
       {100, 0, 30}},
      {"an engine failure fails the task with the engine's code",
       Step::kFail,
       42,
       TS_Failed,
       42,
       false,
       {kBtFileIdle, kBtFileUnreported, kBtFileIdle},
       {0, 0, 0}},
      {"a stopped engine task ends a pending stop",
       Step::kStopWhileStopping,
       0,
       TS_Stopped,
       0,
       false,
       {kBtFileIdle, kBtFileUnreported, kBtFileIdle},
       {0, 0, 0}},
      // Last: the engine stays gone until it is initialised again.
      {"an engine that has gone fails the task with 10001",
       Step::kGone,
       0,
       TS_Failed,
       10001,
       false,
       {kBtFileUnreported, kBtFileUnreported, kBtFileUnreported},
       {0, 0, 0}},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A folder of its own: a finished row leaves its files there.
    dataFolder_ = "data" + std::to_string(++number);
    uint32_t handle = 0;
    CBtTask* task = StartedAlbum(handle);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(handle, 0u);
    const int64_t uploads = Calls("QZ_BTStartUpload");
    switch (row.step) {
      case Step::kAdvance:
        ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, row.value), 0);
        break;
      case Step::kComplete:
        ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
        break;
      case Step::kFail:
        ASSERT_EQ(engine_.Control(kBrevixFail, handle, row.value), 0);
        break;
      case Step::kStopWhileStopping:
        task->CTask::GetBasic()->SetStatusField(TS_StopPending);
        AQDL_StopTask(static_cast<uint32_t>(task->GetEngineTaskId()));
        break;
      case Step::kGone:
        ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_QueryTaskInfo"), 0);
        break;
    }
    Poll(task);
    EXPECT_EQ(StatusOf(task), row.status);
    EXPECT_EQ(FailureCode(task), row.failureCode);
    EXPECT_EQ(task->HasEngineTask(), row.engineTaskKept);
    for (uint32_t position = 0; position < 3; ++position) {
      EXPECT_EQ(FileStatus(task, position), row.fileStatus[position]) << "position " << position;
      EXPECT_EQ(FileReceived(task, position), row.fileReceived[position]) << "position " << position;
    }
    if (row.status == TS_Seeding) {
      EXPECT_NE(task->GetMainData().CompletionTime, 0u);
      EXPECT_EQ(Calls("QZ_BTStartUpload"), uploads + 1) << "a finished download goes on seeding";
      EXPECT_NE(task->GetSeedingStartTick(), 0u);
    }
  }
}

// Guards against per-file state that is not written, written as positions,
// or written again for a file that is finished.
TEST_F(BtEngineSyncTest, FileStatusSizesAndHashesAreStoredByTorrentIndex) {
  uint32_t handle = 0;
  CBtTask* task = StartedAlbum(handle);
  ASSERT_NE(task, nullptr);
  const std::string cid(40, 'A'), gcid(40, 'B');
  ASSERT_EQ(engine_.Control(kBrevixSetIndexHashes, handle, 0, (cid + gcid).c_str()), 0);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 100), 0);
  Poll(task);
  EXPECT_TRUE(StoredAs(
      "SELECT Status FROM " + btFileTable_ + " WHERE FileIndex=0 AND BtTaskId=" + std::to_string(IdOf(task)), "3"));
  EXPECT_TRUE(FileStoredAs(task, 0, "ReceivedSize", "100")) << "a file leaving the download has its size written";
  EXPECT_TRUE(FileStoredAs(task, 3, "Status", "2")) << "c.txt, torrent index 3, is downloading";
  EXPECT_EQ(FileColumn(task, 2, "Status"), "0") << "the deselected b.txt is never updated";
  EXPECT_EQ(FileColumn(task, 0, "hex(Cid)"), cid);
  EXPECT_EQ(FileColumn(task, 0, "hex(Gcid)"), gcid);
  BYTE out[20] = {};
  platform::ComPtr<IBtFile> file;
  ASSERT_EQ(ExtraOf(task).GetFile(0, file.Out()), S_OK);
  ASSERT_EQ(file->GetCid(out), S_OK);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(ExtraOf(task).IsPropertyVerify(0, 0), S_OK) << "the engine reported the CID";
  EXPECT_EQ(ExtraOf(task).IsPropertyVerify(1, 0), S_FALSE);

  // A finished file synced once is not touched again: a different hash the
  // engine reports later is not taken.
  ASSERT_EQ(engine_.Control(kBrevixSetIndexHashes, handle, 0, (std::string(40, 'C') + gcid).c_str()), 0);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 5), 0);
  Poll(task);
  ASSERT_EQ(file->GetCid(out), S_OK);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(FileReceived(task, 2), 5u);
}

// Guards against a seeding that never ends, or one that ends early when the
// 32-bit tick count wraps while it seeds.
TEST_F(BtEngineSyncTest, AScheduledSeedingStopsOnceItsPeriodHasPassed) {
  clock_.SetTickCount64(0xFFFFFFFFull - 3000);  // the tick count wraps during the seeding
  taskMgr_.SetScheduledSeedingPeriod(10);
  uint32_t handle = 0;
  CBtTask* task = StartedAlbum(handle);
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
  Poll(task);
  ASSERT_EQ(StatusOf(task), TS_Seeding);
  const int64_t stops = Calls("QZ_BTStopUpload");
  clock_.Advance(10'000);
  Poll(task);
  EXPECT_EQ(StatusOf(task), TS_Seeding) << "10 s do not exceed a period of 10 s";
  clock_.Advance(1'000);
  Poll(task);
  EXPECT_EQ(StatusOf(task), TS_Succeeded);
  EXPECT_EQ(Calls("QZ_BTStopUpload"), stops + 1);
  EXPECT_EQ(engine_.LastCall("QZ_BTStopUpload").substr(0, 40).size(), 40u);
}

// Guards against a speed that counts the first bytes over no time at all:
// those of the first answer took the time since the run began.
TEST_F(BtEngineSyncTest, TheFirstBytesCountOverTheTimeTheyTook) {
  uint32_t handle = 0;
  CBtTask* task = StartedAlbum(handle);
  ASSERT_NE(task, nullptr);
  clock_.Advance(2'000);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 100), 0);
  Poll(task);
  EXPECT_EQ(task->GetBtStatusDetail()->DownloadSpeed(), 50u) << "100 bytes in 2 s";
  clock_.Advance(500);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 20), 0);
  Poll(task);
  EXPECT_EQ(task->GetBtStatusDetail()->DownloadSpeed(), 40u) << "20 bytes more in 0.5 s";
}

// Guards against an engine task that keeps the selection it was made with
// after the host chose more files: the finished old selection restarts the
// task with the new one.
TEST_F(BtEngineSyncTest, AFinishedOlderSelectionRestartsWithTheNewOne) {
  uint32_t handle = 0;
  CBtTask* task = StartedAlbum(handle, {0});
  ASSERT_NE(task, nullptr);
  EXPECT_NE(engine_.LastCall("QZ_CreateBTTask").find("|1"), std::string::npos);
  const ULONG both[] = {0, 2};
  ASSERT_EQ(task->SetDownloadFile(both, 2), S_OK);
  EXPECT_EQ(StatusOf(task), TS_Started) << "a running task keeps its status";
  const int64_t creates = Calls("QZ_CreateBTTask");
  ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
  Poll(task);
  Drain();
  EXPECT_NE(StatusOf(task), TS_Seeding);
  EXPECT_NE(EngineHandleOf(task), handle) << "the old engine task is gone";
  EXPECT_EQ(Calls("QZ_CreateBTTask"), creates + 1);
  const std::string last = engine_.LastCall("QZ_CreateBTTask");
  EXPECT_EQ(last.substr(last.rfind('|') + 1), "1001") << last;
}

// Guards against a task restarting for ever when the engine finishes its
// selection without ever completing the task's files.
TEST_F(BtEngineSyncTest, AnEngineThatKeepsFinishingShortFailsTheTaskAfterBoundedRestarts) {
  uint32_t handle = 0;
  CBtTask* task = StartedAlbum(handle);
  ASSERT_NE(task, nullptr);
  QZTaskInfo info{};
  info.cbSize = sizeof(info);
  info.state = kEngineStateFinished;
  QZBTSubFileInfo records[2] = {};
  for (auto& record : records) record.cbSize = sizeof(record);
  records[0].fileIndex = 0;
  records[0].status = kBtSubFileComplete;
  records[0].received = records[0].fileSize = 100;
  records[1].fileIndex = 3;
  records[1].status = kBtSubFileSkipped;  // selected, yet never downloaded
  records[1].fileSize = 30;
  QZBTSubFileInfoList list{};
  list.count = 2;
  list.entries = records;
  uint32_t restarts = 0;
  for (; restarts < 10 && StatusOf(task) != TS_Failed; ++restarts) {
    if (!task->HasEngineTask()) {
      int32_t none = CTask::kNoEngineTask;
      ASSERT_EQ(task->PrepareEngineTask(none), S_OK);
    }
    task->CTask::GetBasic()->SetStatusField(TS_Started);
    task->UpdateFromEngineInfo(0, &info, &list, nullptr);
    Drain();
  }
  EXPECT_EQ(StatusOf(task), TS_Failed);
  EXPECT_EQ(restarts, CBtTask::kMaxSelectionRestarts + 1);
  EXPECT_EQ(FailureCode(task), TFEC_BtSelectionRejected);
  EXPECT_FALSE(task->HasEngineTask());
}

// Guards against a selection change that leaves a finished task finished
// with files missing, or a stopped one unfinished with all its files there.
TEST_F(BtEngineSyncTest, ASelectionChangeReevaluatesCompletionAndSeeding) {
  uint32_t handle = 0;
  CBtTask* task = StartedAlbum(handle, {0});
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
  Poll(task);
  ASSERT_EQ(StatusOf(task), TS_Seeding);
  EXPECT_EQ(task->StartSeeding(), S_FALSE) << "already seeding; its scheduled stop is cancelled";
  EXPECT_EQ(task->GetSeedingStartTick(), 0u);
  const int64_t stops = Calls("QZ_BTStopUpload");
  const ULONG withC[] = {0, 2};
  ASSERT_EQ(task->SetDownloadFile(withC, 2), S_OK);
  Drain();
  EXPECT_EQ(StatusOf(task), TS_Stopped) << "c.txt is missing";
  EXPECT_EQ(Calls("QZ_BTStopUpload"), stops + 1) << "the seeding ends first";
  EXPECT_EQ(task->StartSeeding(), E_FAIL) << "a stopped task cannot seed";
  const ULONG onlyA[] = {0};
  ASSERT_EQ(task->SetDownloadFile(onlyA, 1), S_OK);
  EXPECT_EQ(StatusOf(task), TS_Succeeded) << "every selected file is there again";
  EXPECT_NE(task->GetMainData().CompletionTime, 0u);
  const int64_t uploads = Calls("QZ_BTStartUpload");
  EXPECT_EQ(task->StartSeeding(), S_OK);
  Drain();
  EXPECT_EQ(StatusOf(task), TS_Seeding);
  EXPECT_EQ(Calls("QZ_BTStartUpload"), uploads + 1);
}

// Guards against a file reported under the wrong name on disk: the engine
// writes under a temporary name until the file is complete.
TEST_F(BtEngineSyncTest, AFileIsFoundUnderItsTemporaryNameUntilComplete) {
  CBtTask* task = NewTask(SingleTorrent("clip.bin", 64), {0});
  ASSERT_NE(task, nullptr);
  CommitAndStore(task);
  const uint32_t handle = StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  platform::ComPtr<IBtFile> file;
  ASSERT_EQ(ExtraOf(task).GetFile(0, file.Out()), S_OK);
  auto currentName = [&] {
    platform::BstrHolder name;
    EXPECT_EQ(file->GetCurrentFileName(name.Out()), S_OK);
    return std::u16string(name.Get() != nullptr ? name.Get() : u"");
  };
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 10), 0);
  Poll(task);
  EXPECT_EQ(currentName(), u"clip.bin.bt.qznq");
  ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
  Poll(task);
  EXPECT_EQ(currentName(), u"clip.bin");
  BSTR* names = nullptr;
  ULONG count = 0;
  ASSERT_EQ(static_cast<IBtTaskExtra&>(ExtraOf(task)).GetDownloadFileList(&names, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::u16string(names[0]), u"clip.bin");
  static_cast<IBtTaskExtra&>(ExtraOf(task)).FreeDownloadFileList(names, count);
}

// Guards against files written somewhere else than where the task looks for
// them: the engine's folder is the task's target directory, SavePath or
// SavePath + Name, and each file lies below it at its torrent path.
TEST_F(BtEngineSyncTest, AMultiFileTorrentsFilesLieWhereTheTaskReportsThem) {
  for (const char16_t* name : {u"", u"album", u"my copy"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(name));
    dataFolder_ = "data" + std::to_string(tasks_.size());
    CBtTask* task = NewTask(AlbumTorrent(), {0, 1}, name);
    ASSERT_NE(task, nullptr);
    CommitAndStore(task);
    const uint32_t handle = StartInEngine(task);
    task->CTask::GetBasic()->SetStatusField(TS_Started);
    ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
    Poll(task);
    BSTR* names = nullptr;
    ULONG count = 0;
    ASSERT_EQ(static_cast<IBtTaskExtra&>(ExtraOf(task)).GetDownloadFileList(&names, &count), S_OK);
    std::vector<std::u16string> listed(names, names + count);
    static_cast<IBtTaskExtra&>(ExtraOf(task)).FreeDownloadFileList(names, count);
    const std::u16string folder = std::u16string(name).empty() ? u"" : std::u16string(name) + u"/";
    EXPECT_EQ(listed, (std::vector<std::u16string>{folder + u"a.txt", folder + u"sub/b.txt"}));
    const std::filesystem::path target = folder_ / dataFolder_ / platform::Utf16ToUtf8(folder);
    std::error_code missing;
    EXPECT_EQ(std::filesystem::file_size(target / "a.txt", missing), 100u);
    EXPECT_EQ(std::filesystem::file_size(target / "sub" / "b.txt", missing), 50u);
    EXPECT_FALSE(std::filesystem::exists(target / "c.txt")) << "not selected";
    EXPECT_EQ(StatusOf(task), TS_Seeding);
    const std::string seeded = engine_.LastCall("QZ_BTStartUpload");
    EXPECT_EQ(seeded.substr(seeded.find('|') + 1), platform::Utf16ToUtf8(Folder() + folder)) << "seeds from the files";
  }
}

// Guards against a sub-file list read past what the adapter handed over.
TEST_F(BtEngineSyncTest, ASubFileListOfAnotherStrideIsNotRead) {
  uint32_t handle = 0;
  CBtTask* task = StartedAlbum(handle);
  ASSERT_NE(task, nullptr);
  QZBTSubFileInfo record{};
  record.cbSize = 16;  // shorter than a record: no list
  record.fileIndex = 0;
  record.status = kBtSubFileComplete;
  record.received = 100;
  QZBTSubFileInfoList list{};
  list.count = 1;
  list.entries = &record;
  EXPECT_EQ(task->SyncFilesFromEngine(false, &list, nullptr), 1u);
  EXPECT_EQ(FileStatus(task, 0), kBtFileUnreported);
  EXPECT_EQ(task->SyncFilesFromEngine(false, nullptr, nullptr), 0u);
}

}  // namespace
}  // namespace tessary::test
