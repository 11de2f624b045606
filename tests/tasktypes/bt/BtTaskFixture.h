#pragma once

// A Bt task's world for the tests: a task manager over a real task database
// in the test's folder, the stand-in engine in scripted mode behind the
// engine adapter, the link parser for the torrents the tests write, and a
// configuration folder for the tasks' copies of their torrents.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "kernel/engine/AQDLTaskManager.h"
#include "platform/com/BstrHolder.h"
#include "platform/text/Utf8.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"
#include "tasktypes/bt/CBtSeedFileInfo.h"
#include "tasktypes/bt/CBtTask.h"
#include "tasktypes/bt/CBtTaskExtra.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/sdk/linkparser/TorrentBytes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {

// Hears the end of a level load.
class LoadCallback final : public UncountedSink<ITaskMgrLoadTaskCallback> {
 public:
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITask*) override { return S_OK; }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG) override {
    results.push_back(result);
    return S_OK;
  }
  std::vector<HRESULT> results;
};

class BtTaskFixture : public LoadDbFixture {
 protected:
  void SetUp() override {
    LoadDbFixture::SetUp();
    btFileTable_ = TableNamed("BtFile");
    btTaskTable_ = TableNamed("BtTask");
    ASSERT_FALSE(btFileTable_.empty());
    SetMorvaleLibraryPath(GetModuleDirectory() + u"SDK/Morvale.dll");
    QzTessary::AQDLCommandProcessor::Instance();
    ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
    GoOnAfterEngineGone();
    QzTessary::AQDL_StartWorker();
    ASSERT_EQ(InitEngine(), 0);
    folder_ = MakeTempDir("bt");
    std::filesystem::create_directories(folder_ / "config");
    taskMgr_.SetBtConfigurationFilePath(Wide(folder_ / "config") + u"/");
  }
  void TearDown() override {
    // An engine task holds its task; the last answers go before the world.
    for (auto& task : tasks_) {
      if (task->HasEngineTask()) task->DeleteInEngine();
    }
    tasks_.clear();
    Drain();
    LoadDbFixture::TearDown();
  }

  static std::u16string Wide(const std::filesystem::path& path) { return platform::Utf8ToUtf16(path.string()); }
  // Where new tasks download to.
  std::u16string Folder() const { return Wide(folder_ / dataFolder_) + u"/"; }

  // A multi-file torrent "album": a.txt (100), a padding entry (12),
  // sub/b.txt (50) and c.txt (30); positions 0, 1, 2 are torrent indexes 0,
  // 2, 3.
  static std::string AlbumTorrent() {
    const std::string info =
        InfoDict({{"files", List({FileEntry({"a.txt"}, 100), FileEntry({"_____padding_file_0_"}, 12),
                                  FileEntry({"sub", "b.txt"}, 50), FileEntry({"c.txt"}, 30)})},
                  {"name", Str("album")}},
                 192);
    return Dict({{"announce", Str("http://tracker.invalid/announce")}, {"info", info}});
  }
  // A one-file torrent of `size` bytes named `name`.
  static std::string SingleTorrent(const std::string& name, long long size) {
    return Dict(
        {{"info", InfoDict({{"length", Int(size)}, {"name", Str(name)}}, static_cast<unsigned long long>(size))}});
  }

  // Writes `bytes` as a torrent and parses it as the parsing thread would.
  platform::ComPtr<QzTessary::CBtSeedFileInfo::Object> Parse(const std::string& bytes, const std::string& file) {
    const std::filesystem::path path = folder_ / file;
    std::ofstream(path, std::ios::binary) << bytes;
    seedPath_ = Wide(path);
    QZTorrentFileInfo* record = nullptr;
    EXPECT_EQ(ParseTorrentFile(path.string().c_str(), &record), kMorvaleOk);
    platform::ComPtr<QzTessary::CBtSeedFileInfo::Object> info;
    if (record == nullptr) return info;
    EXPECT_EQ(QzTessary::CBtSeedFileInfo::CreateFromTorrentInfo(*record, info), S_OK);
    ReleaseTorrentFileInfo(record);
    return info;
  }

  // A new task of the torrent `bytes` with the files at `positions`
  // selected, kept by the fixture.
  QzTessary::CBtTask* NewTask(const std::string& bytes, std::vector<ULONG> positions, const char16_t* name = u"",
                              const std::string& file = "seed.torrent") {
    auto info = Parse(bytes, file);
    if (!info) return nullptr;
    platform::BstrHolder seed(seedPath_.c_str()), folder(Folder().c_str()), nameText(name);
    QzTessary::BtCreateRequest request{.seedFilePath = seed.Get(),
                                       .seedFileInfo = info.Get(),
                                       .savePath = folder.Get(),
                                       .name = nameText.Get(),
                                       .fileIndexes = positions};
    platform::ComPtr<QzTessary::CBtTask> task;
    EXPECT_EQ(QzTessary::CBtTask::Create(&taskMgr_, request, task), S_OK);
    if (task) tasks_.push_back(task);
    return task.Get();
  }

  static QzTessary::CBtTaskExtra& ExtraOf(QzTessary::CBtTask* task) { return *task->GetBtExtra(); }
  static uint32_t StatusOf(QzTessary::CBtTask* task) { return task->CTask::GetBasic()->GetStatusValue(); }
  static uint64_t IdOf(QzTessary::CBtTask* task) { return task->CTask::GetBasic()->GetTaskId(); }

  // Commits and waits until the task's file rows are stored.
  void CommitAndStore(QzTessary::CBtTask* task) {
    ASSERT_EQ(static_cast<IBtTask*>(task)->Commit(), S_OK);
    const auto rows = static_cast<int64_t>(task->GetFileTableSize());
    ASSERT_TRUE(platform::RunUntil([&] { return FileRows(task) == rows; }, kLoadPumpTimeoutMs));
  }
  int64_t FileRows(QzTessary::CBtTask* task) {
    return db_.QueryInt("SELECT COUNT(*) FROM " + btFileTable_ + " WHERE BtTaskId=" + std::to_string(IdOf(task)));
  }
  // One column of the file row of torrent index `index`.
  std::string FileColumn(QzTessary::CBtTask* task, uint32_t index, const std::string& column) {
    return db_.QueryText("SELECT " + column + " FROM " + btFileTable_ +
                         " WHERE BtTaskId=" + std::to_string(IdOf(task)) + " AND FileIndex=" + std::to_string(index));
  }
  // Loads the stored task `id` of `type` again to its full level, from a
  // fresh record; its main object.
  QzTessary::CTask* LoadBack(uint64_t id, uint32_t type) {
    taskMgr_.GetTaskCache().Clear();
    platform::ComPtr<QzTessary::CTaskBasic> basic;
    EXPECT_EQ(QzTessary::CTaskBasic::Create(basic), S_OK);
    basic->SetTaskId(id);
    basic->SetTypeField(static_cast<uint8_t>(type));
    EXPECT_TRUE(taskMgr_.RegisterTask(basic.Get()));
    ITaskBasic* loaded[] = {basic.Get()};
    LoadCallback callback;
    EXPECT_EQ(taskMgr_.LoadTaskAsync(loaded, 1, 1, &callback, 1), S_OK);
    EXPECT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
    EXPECT_EQ(callback.results, std::vector<HRESULT>{S_OK});
    return basic->GetMain();
  }

  // Waits until the stored text of `sql` is `value`.
  bool StoredAs(const std::string& sql, const std::string& value) {
    return platform::RunUntil([&] { return db_.QueryText(sql) == value; }, kLoadPumpTimeoutMs);
  }
  // Pumps until the file row's column reads `value`: each status is its own
  // storage command, so one row being written says nothing of the others.
  bool FileStoredAs(QzTessary::CBtTask* task, uint32_t index, const std::string& column, const std::string& value) {
    return platform::RunUntil([&] { return FileColumn(task, index, column) == value; }, kLoadPumpTimeoutMs);
  }

  // The engine task of `task`, started in the engine; its engine handle.
  uint32_t StartInEngine(QzTessary::CBtTask* task) {
    int32_t handle = QzTessary::CTask::kNoEngineTask;
    EXPECT_EQ(task->PrepareEngineTask(handle), S_OK);
    QzTessary::AQDL_StartTask(static_cast<uint32_t>(task->GetEngineTaskId()));
    Drain();
    return EngineHandleOf(task);
  }
  static uint32_t EngineHandleOf(QzTessary::CBtTask* task) {
    return QzTessary::AQDLTaskManager::Instance().GetHandle(static_cast<uint32_t>(task->GetEngineTaskId()));
  }
  // One poll of the task and its answer, and the engine calls the answer
  // made.
  void Poll(QzTessary::CBtTask* task) {
    task->QueryEngineInfo(TRUE);
    Drain();
    Drain();
  }

  // Time stamps count from the system time, which must not be 0.
  platform::ManualClock clock_{100000, 1'700'000'000'000};
  platform::ScopedClock installedClock_{clock_};
  BrevixLibrary engine_;
  std::filesystem::path folder_;
  std::string dataFolder_ = "data";
  std::u16string seedPath_;
  std::string btFileTable_;
  std::string btTaskTable_;
  std::vector<platform::ComPtr<QzTessary::CBtTask>> tasks_;
};

}  // namespace tessary::test
