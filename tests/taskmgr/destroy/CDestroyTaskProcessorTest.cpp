// The file removers against real files in the test's temporary folder: what
// each type deletes under each operation, the paths that are refused because
// they would lead out of the task's files, and the detaching of a task.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/storage/StorageValueVector.h"
#include "platform/com/ComObject.h"
#include "platform/com/EmbeddedObject.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/destroy/CDestroyBtTaskProcessor.h"
#include "taskmgr/destroy/MakeDestroyTaskProcessor.h"
#include "tests/task/basic/TaskTestTypes.h"
#include "tests/taskmgr/TaskMgrEventLog.h"
#include "tests/taskmgr/destroy/DestroyTaskFileTestSupport.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using namespace QzTessary;

platform::ComPtr<CTaskBasic> MakeTask(uint64_t id, uint8_t type, uint32_t status) {
  platform::ComPtr<CTaskBasic> task;
  EXPECT_EQ(CTaskBasic::Create(task), S_OK);
  task->SetTaskId(id);
  task->SetTypeField(type);
  task->SetStatusField(status);
  return task;
}

// A row of a path statement as the storage worker hands it: the task id,
// then SavePath and Name.
void FeedPathRow(CDestroyTaskProcessor& remover, int32_t statement, const std::u16string& savePath,
                 const std::u16string& name) {
  QzGlobal::CStorageValueVector row;
  row.SetInt64(0, 1);
  row.SetString(1, savePath);
  row.SetString(2, name);
  size_t column = 1;
  EXPECT_TRUE(remover.OnQueryRow(statement, row, column));
}

// The regular files left below `root`, relative to it, '/'-separated.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).generic_string());
  }
  return files;
}

struct SingleFileCase {
  const char* label;
  uint8_t type;
  uint32_t status;
  ETaskFileDeleteOperation operation;
  std::vector<std::string> present;
  std::set<std::string> remaining;
  BOOL removed;
};

// Guards against deleting the wrong one of a task's files, keeping files an
// operation should delete, or a result that hides a file still on disk.
TEST(CDestroyTaskProcessorTest, SingleFileTypesRemoveWhatTheirStatusAndOperationSay) {
  const SingleFileCase cases[] = {
      {"succeeded p2sp loses its file, not stray temporaries", TT_P2sp, TS_Succeeded, TFDO_Delete,
       {"f.bin", "f.bin.qznq"}, {"f.bin.qznq"}, TRUE},
      {"stopped p2sp loses both temporaries, not a same-named file", TT_P2sp, TS_Stopped, TFDO_Delete,
       {"f.bin", "f.bin.qznq", "f.bin.qznq.cfg"}, {"f.bin"}, TRUE},
      {"operation 3 deletes as 1 does", TT_P2sp, TS_Succeeded, TFDO_DeleteAll, {"f.bin"}, {}, TRUE},
      {"keep touches nothing", TT_P2sp, TS_Succeeded, TFDO_Keep, {"f.bin"}, {"f.bin"}, TRUE},
      {"report-only keeps the file and says so", TT_P2sp, TS_Succeeded, TFDO_ReportOnly, {"f.bin"}, {"f.bin"},
       FALSE},
      {"report-only over nothing is a success", TT_P2sp, TS_Failed, TFDO_ReportOnly, {}, {}, TRUE},
      {"emule temporaries have their own names", TT_Emule, TS_Stopped, TFDO_Delete,
       {"f.bin.emule.qznq", "f.bin.qzemule.cfg", "f.bin.qznq"}, {"f.bin.qznq"}, TRUE},
      {"a group owns no file", TT_Group, TS_StandBy, TFDO_Delete, {"f.bin"}, {"f.bin"}, TRUE},
      {"a magnet task owns no file", TT_Magnet, TS_StandBy, TFDO_Delete, {"f.bin"}, {"f.bin"}, TRUE},
  };
  for (const SingleFileCase& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path save = MakeTempDir("single");
    for (const std::string& name : c.present) TouchFile(save / name);
    platform::ComPtr<CTaskBasic> task = MakeTask(1, c.type, c.status);
    std::unique_ptr<CDestroyTaskProcessor> remover = MakeDestroyTaskProcessor(task.Get());
    ASSERT_NE(remover, nullptr);
    FeedPathRow(*remover, c.type == TT_Emule ? 193 : 191, WidePath(save) + u"/", u"f.bin");
    remover->RemoveFiles(c.operation);
    EXPECT_EQ(FilesBelow(save), c.remaining);
    EXPECT_EQ(remover->GetRemoveResult(), c.removed);
  }
}

// Guards against a file that could not be deleted being reported as gone.
TEST(CDestroyTaskProcessorTest, AFileThatCannotBeDeletedFailsTheResult) {
  const fs::path save = MakeTempDir("stuck");
  TouchFile(save / "f.bin" / "inside");  // a folder where the file should be: unlink fails
  platform::ComPtr<CTaskBasic> task = MakeTask(1, TT_P2sp, TS_Succeeded);
  auto remover = MakeDestroyTaskProcessor(task.Get());
  FeedPathRow(*remover, 191, WidePath(save), u"f.bin");
  remover->RemoveFiles(TFDO_Delete);
  EXPECT_FALSE(remover->GetRemoveResult());
  EXPECT_TRUE(fs::exists(save / "f.bin" / "inside"));
}

// Guards against a stored name or save folder steering a deletion outside
// the task's files: the victim lies beside the save folder, inside the
// test's own folder.
TEST(CDestroyTaskProcessorTest, PathsLeadingOutOfTheTaskFilesAreRefused) {
  const fs::path root = MakeTempDir("hostile");
  const fs::path save = root / "save";
  fs::create_directories(save);
  TouchFile(root / "victim");
  TouchFile(root / "victim.qznq");
  TouchFile(root / "victim.qznq.cfg");
  struct HostileCase {
    const char* label;
    std::u16string savePath;
    std::u16string name;
    uint32_t status;
  } cases[] = {
      {"a name climbing out", WidePath(save), u"../victim", TS_Succeeded},
      {"a name climbing out of an unfinished task", WidePath(save), u"../victim", TS_Stopped},
      {"an absolute name", WidePath(save), WidePath(root / "victim"), TS_Succeeded},
      {"a save folder with a parent step", WidePath(save) + u"/..", u"victim", TS_Succeeded},
      {"a relative save folder", u"save", u"victim", TS_Succeeded},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.label);
    platform::ComPtr<CTaskBasic> task = MakeTask(1, TT_P2sp, c.status);
    auto remover = MakeDestroyTaskProcessor(task.Get());
    FeedPathRow(*remover, 191, c.savePath, c.name);
    remover->RemoveFiles(TFDO_Delete);
    EXPECT_FALSE(remover->GetRemoveResult());
    EXPECT_EQ(FilesBelow(root), (std::set<std::string>{"victim", "victim.qznq", "victim.qznq.cfg"}));
  }
}

// A task that never made its files must not delete another task's file
// under the same name.
TEST(CDestroyTaskProcessorTest, PathsComeFromTheLoadedMainObjectThatMadeItsFiles) {
  for (bool created : {true, false}) {
    SCOPED_TRACE(created ? "files created" : "no file created");
    const fs::path save = MakeTempDir("loaded");
    TouchFile(save / "movie.mkv");
    platform::ComPtr<CTaskBasic> task = MakeTask(1, TT_P2sp, TS_Succeeded);
    auto* main = new TestTask;
    main->data.SavePath = WidePath(save) + u"/";
    main->data.Name = u"movie.mkv";
    if (created) main->data.Flags |= TaskMainData::kFileCreated;
    task->SetMain(main);
    auto remover = MakeDestroyTaskProcessor(task.Get());
    ASSERT_TRUE(remover->LoadPathFromTask());
    remover->RemoveFiles(TFDO_Delete);
    EXPECT_TRUE(remover->GetRemoveResult());
    EXPECT_EQ(fs::exists(save / "movie.mkv"), !created);
    task->SetMain(nullptr);
  }

  platform::ComPtr<CTaskBasic> unloaded = MakeTask(2, TT_Emule, TS_Stopped);
  EXPECT_FALSE(MakeDestroyTaskProcessor(unloaded.Get())->LoadPathFromTask()) << "paths must come from storage";
}

// A BitTorrent task's rows: statement 195 gives SavePath, Name and the seed
// file; 197 one file record each (status, FilePath, FileName).
class CDestroyBtTaskProcessorTest : public testing::Test {
 protected:
  void Feed(const std::u16string& savePath, const std::u16string& name) { Feed(remover_, savePath, name); }
  void Feed(CDestroyBtTaskProcessor& remover, const std::u16string& savePath, const std::u16string& name) {
    QzGlobal::CStorageValueVector task;
    task.SetInt64(0, 1);
    task.SetString(1, savePath);
    task.SetString(2, name);
    task.SetString(3, WidePath(root_ / "seeds" / "ABCD.torrent"));
    size_t column = 1;
    remover.OnQueryRow(195, task, column);
  }
  void FeedFile(uint32_t status, const std::u16string& folder, const std::u16string& name) {
    FeedFile(remover_, status, folder, name);
  }
  static void FeedFile(CDestroyBtTaskProcessor& remover, uint32_t status, const std::u16string& folder,
                       const std::u16string& name) {
    QzGlobal::CStorageValueVector file;
    file.SetInt64(0, 1);
    file.SetInt64(1, 0);
    file.SetInt64(2, status);
    if (!folder.empty()) file.SetString(3, folder);
    file.SetString(4, name);
    size_t column = 1;
    remover.OnQueryRow(197, file, column);
  }

  const fs::path root_ = MakeTempDir("bt");
  platform::ComPtr<CTaskBasic> task_ = MakeTask(1, TT_Bt, TS_Stopped);
  CDestroyBtTaskProcessor remover_{task_.Get()};
};

// Guards against the wrong name of a finished or unfinished file, leftovers
// keeping the folder, and the shared seed copy outside the folder going.
TEST_F(CDestroyBtTaskProcessorTest, RemovesTheTorrentFilesAndTheFolderTheyLeave) {
  const fs::path album = root_ / "save" / "Album";
  TouchFile(album / "a.txt");
  TouchFile(album / "sub" / "b.txt.bt.qznq");
  TouchFile(album / "sub" / "Thumbs.db");
  TouchFile(root_ / "seeds" / "ABCD.torrent");
  fs::create_directories(album / "empty");
  Feed(WidePath(root_ / "save"), u"Album");
  FeedFile(3, u"", u"a.txt");
  FeedFile(1, u"sub\\", u"b.txt");
  FeedFile(1, u"sub", u"never-written.txt");
  EXPECT_EQ(remover_.GetFileRecords().size(), 3u);
  remover_.RemoveFiles(TFDO_Delete);
  EXPECT_TRUE(remover_.GetRemoveResult()) << "a file never written is no failure";
  EXPECT_FALSE(fs::exists(album)) << "the emptied task folder goes";
  EXPECT_EQ(FilesBelow(root_), (std::set<std::string>{"seeds/ABCD.torrent"}));
}

// Guards against a torrent's stored file path deleting outside the task
// folder, and against the clean-up of a task without a folder of its own
// walking the user's whole save folder.
TEST_F(CDestroyBtTaskProcessorTest, StaysInsideTheTaskFolder) {
  const fs::path save = root_ / "save";
  TouchFile(save / "mine.txt");
  TouchFile(root_ / "victim.txt");
  fs::create_directories(save / "other-download");
  Feed(WidePath(save), u"");
  FeedFile(3, u"", u"mine.txt");
  FeedFile(3, u"..", u"victim.txt");
  FeedFile(3, u"/", u"victim.txt");
  remover_.RemoveFiles(TFDO_Delete);
  EXPECT_FALSE(remover_.GetRemoveResult());
  EXPECT_EQ(FilesBelow(root_), (std::set<std::string>{"victim.txt"}));
  EXPECT_TRUE(fs::exists(save / "other-download")) << "no clean-up without a task folder";
}

// Guards against a task folder, or a folder in it, that another user
// replaced by a link: the torrent's names and empty folders in the link's
// target must stay, and the result says the task's files were not removed.
TEST_F(CDestroyBtTaskProcessorTest, NeverWalksThroughALinkBelowTheSaveFolder) {
  const fs::path save = root_ / "save";
  const fs::path decoy = root_ / "decoy";
  struct Case {
    const char* label;
    fs::path link;  // made to point at the decoy
  } cases[] = {{"task folder", save / "Album"}, {"folder inside it", save / "Album" / "sub"}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    fs::remove_all(save);
    TouchFile(decoy / "a.txt");
    TouchFile(decoy / "sub" / "b.txt.bt.qznq");
    TouchFile(decoy / "b.txt.bt.qznq");
    TouchFile(decoy / "Thumbs.db");
    fs::create_directories(decoy / "empty");
    fs::create_directories(row.link.parent_path());
    fs::create_symlink(decoy, row.link);
    CDestroyBtTaskProcessor remover(task_.Get());
    Feed(remover, WidePath(save), u"Album");
    for (const char16_t* folder : {u"", u"sub"}) {
      FeedFile(remover, 3, folder, u"a.txt");
      FeedFile(remover, 1, folder, u"b.txt");
    }
    remover.RemoveFiles(TFDO_Delete);
    EXPECT_FALSE(remover.GetRemoveResult());
    EXPECT_EQ(FilesBelow(decoy), (std::set<std::string>{"Thumbs.db", "a.txt", "b.txt.bt.qznq", "sub/b.txt.bt.qznq"}));
    EXPECT_TRUE(fs::exists(decoy / "empty"));
    EXPECT_TRUE(fs::is_symlink(row.link)) << "the link is not the task's to remove";
  }
}

TEST_F(CDestroyBtTaskProcessorTest, KeepAndReportOnlyLeaveFilesAndFolders) {
  const fs::path album = root_ / "save" / "Album";
  TouchFile(album / "a.txt");
  TouchFile(album / "Thumbs.db");
  fs::create_directories(album / "empty");
  Feed(WidePath(root_ / "save"), u"Album");
  FeedFile(3, u"", u"a.txt");
  remover_.RemoveFiles(TFDO_Keep);
  EXPECT_TRUE(remover_.GetRemoveResult());
  remover_.RemoveFiles(TFDO_ReportOnly);
  EXPECT_FALSE(remover_.GetRemoveResult()) << "a.txt is still there";
  EXPECT_EQ(FilesBelow(root_), (std::set<std::string>{"save/Album/Thumbs.db", "save/Album/a.txt"}));
  EXPECT_TRUE(fs::exists(album / "empty"));
}

// Guards against a destroyed task staying reachable through the cache, not
// saying it is destroyed, or its events coming in the wrong order.
TEST(CDestroyTaskProcessorDetachTest, TakesTheTaskOutOfTheCacheWithItsEvents) {
  platform::EmbeddedObject<CTaskMgr> taskMgr;
  CTaskBasic::SetTaskMgr(&taskMgr);
  platform::ComPtr<platform::ComObject<EventLog>> log;
  ASSERT_EQ(platform::ComObject<EventLog>::Create(log), S_OK);
  ASSERT_EQ(taskMgr.AttachListener(static_cast<ITaskMgrEvent*>(log.Get())), S_OK);
  platform::ComPtr<CTaskBasic> task = MakeTask(42, TT_P2sp, TS_Stopped);
  auto* main = new TestTask;
  main->SetTaskMgr(&taskMgr);
  task->SetMain(main);
  ASSERT_TRUE(taskMgr.RegisterTask(task.Get()));
  EXPECT_EQ(task->IsDestroyed(), S_FALSE);
  {
    auto remover = MakeDestroyTaskProcessor(task.Get());
    remover->DetachFromTaskMgr(&taskMgr);
  }
  EXPECT_EQ(task->IsDestroyed(), S_OK);
  EXPECT_EQ(taskMgr.GetTaskCache().FindTask(42), nullptr);
  EXPECT_EQ(main->GetTaskMgr(), nullptr);
  EXPECT_EQ(log->taskEvents, (std::vector<std::string>{"basic uninitialized 42", "task destroyed 42"}));
  taskMgr.DetachListener(static_cast<ITaskMgrEvent*>(log.Get()));
  task->SetMain(nullptr);
  CTaskBasic::SetTaskMgr(nullptr);
}

}  // namespace
}  // namespace tessary::test
