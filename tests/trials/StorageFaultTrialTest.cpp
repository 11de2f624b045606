// The kernel, loaded by path, on storage that fails under it: a TaskDb.dat
// with a damaged page, a folder it may not write, and a disk that fills in
// the middle of a churn of changes. In each the failure reaches the client
// as a failure, nothing is reported saved that is not, and no row stored
// before the fault is lost.
//
// The faults come from the storage tests' VFS, made the process's default:
// the kernel uses the same SQLite library as this program, so its own
// connections open through it.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessary/IP2spTask.h"
#include "tessary/ITaskMgr.h"
#include "tests/foundation/storage/FaultVfs.h"
#include "tests/host/HostKernel.h"
#include "tests/host/TaskMgrCallbacks.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

// Every TaskId stored in `table`, read with SQLite directly; "error" with
// SQLite's message when the table cannot be read.
std::vector<uint64_t> StoredIds(const fs::path& folder, const char* table, std::string* error = nullptr) {
  sqlite3* db = nullptr;
  std::vector<uint64_t> ids;
  sqlite3_stmt* statement = nullptr;
  // NOT INDEXED: the rows themselves, not an index that holds their ids.
  const std::string sql = std::string("SELECT TaskId FROM ") + table + " NOT INDEXED ORDER BY TaskId";
  int code = sqlite3_open_v2((folder / "TaskDb.dat").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (code == SQLITE_OK) code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
    ids.push_back(static_cast<uint64_t>(sqlite3_column_int64(statement, 0)));
    code = SQLITE_OK;
  }
  if (code != SQLITE_DONE && error != nullptr) *error = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return ids;
}

class StorageFaultTrial : public testing::Test {
 protected:
  void SetUp() override {
    FaultVfs::Register();
    // Registered again as the default: every connection without a VFS of
    // its own, the kernel's included, opens through it.
    sqlite3_vfs_register(sqlite3_vfs_find(FaultVfs::kName), 1);
    folder_ = MakeTempDir("storage-fault");
    fs::create_directories(folder_ / "downloads");
  }
  void TearDown() override {
    FaultVfs::EndHold();
    FaultVfs::Disarm();
    FaultVfs::SetOpenMode(FaultVfs::OpenMode::kNormal);
  }

  BSTR Text(const std::u16string& text) const { return library_.allocString(text.c_str()); }

  // Creates and commits a task; answers its id.
  uint64_t CreateCommitted(ITaskMgr* taskMgr) {
    const std::string url = "http://downloads.invalid/file" + std::to_string(++serial_) + ".bin";
    BSTR urlText = Text(std::u16string(url.begin(), url.end()));
    const std::string folder = (folder_ / "downloads").string();
    BSTR folderText = Text(std::u16string(folder.begin(), folder.end()));
    BSTR name = Text(u"stored");
    BSTR none = Text(u"");
    IP2spTask* task = nullptr;
    EXPECT_EQ(taskMgr->CreateP2spTask(urlText, nullptr, folderText, name, none, 0, 0, &task), S_OK);
    for (BSTR text : {urlText, folderText, name, none}) library_.freeString(text);
    if (task == nullptr) return 0;
    EXPECT_EQ(task->Commit(), S_OK);
    ITaskBasic* basic = nullptr;
    ULONGLONG id = 0;
    EXPECT_EQ(task->GetBasic(&basic), S_OK);
    EXPECT_EQ(basic->GetId(&id), S_OK);
    basic->Release();
    task->Release();
    return id;
  }

  // Destroys task `id`; answers the destroy's result. The storage worker
  // answers in queue order, after the transaction holding the answer, so a
  // success says every change asked before it is saved too.
  HRESULT Destroy(ITaskMgr* taskMgr, uint64_t id) {
    ITaskBasic* basic = nullptr;
    EXPECT_EQ(taskMgr->GetTaskFromId(id, &basic), S_OK);
    if (basic == nullptr) return E_FAIL;
    DestroyAnswer answer;
    HRESULT asked = taskMgr->DestroyTaskAsync(&basic, 1, TFDO_Keep, &answer, 0);
    basic->Release();
    if (FAILED(asked)) return asked;
    EXPECT_TRUE(library_.PumpUntil([&] { return answer.done; }));
    return answer.code;
  }

  // A kernel with `count` saved tasks in the folder; answers their ids.
  std::vector<uint64_t> StoreTasks(int count) {
    HostKernel kernel(library_);
    kernel.Start(folder_);
    ITaskMgr* taskMgr = nullptr;
    EXPECT_EQ(kernel->GetTaskMgr(&taskMgr), S_OK);
    std::vector<uint64_t> ids;
    for (int index = 0; index < count; ++index) ids.push_back(CreateCommitted(taskMgr));
    EXPECT_EQ(Destroy(taskMgr, CreateCommitted(taskMgr)), S_OK);
    taskMgr->Release();
    kernel.Stop();
    return ids;
  }

  // Starts a kernel on the folder and pumps until it has started or
  // reported a fatal error.
  ITessary* StartKernel(LifecycleSink& sink) {
    ITessary* kernel = library_.CreateKernel();
    EXPECT_NE(kernel, nullptr);
    if (kernel == nullptr) return nullptr;
    kernel->AttachEvent(static_cast<ITessaryEvent*>(&sink));
    const std::string text = folder_.string();
    const HRESULT initially = kernel->InitializeInitially(std::u16string(text.begin(), text.end()).c_str());
    const HRESULT async = SUCCEEDED(initially) ? kernel->InitializeAsync(0, nullptr, 0) : initially;
    if (SUCCEEDED(async)) {
      EXPECT_TRUE(library_.PumpUntil([&] { return sink.initialized + sink.fatalErrors > 0; }));
    } else {
      ++sink.fatalErrors;  // refused at once: the caller has its error already
    }
    return kernel;
  }

  void StopKernel(ITessary* kernel, LifecycleSink& sink) {
    kernel->Uninitialize();
    library_.PumpUntil([&] { return sink.uninitialized > 0; }, 5000);
    QueueBarrier barrier;
    if (kernel->RequestDefaultListenPortAsync(&barrier, 0) == S_OK) library_.PumpUntil([&] { return barrier.done; });
    kernel->DetachEvent(static_cast<ITessaryEvent*>(&sink));
    EXPECT_EQ(kernel->Release(), 0u);
  }

  KernelLibrary library_;
  fs::path folder_;
  int serial_ = 0;
};

// A page of `table`'s b-tree in the folder's TaskDb.dat: its root page, or
// its last leaf page.
struct Page {
  int64_t number = 0;
  int64_t size = 0;
};

Page PageOf(const fs::path& folder, const char* table, const std::string& which) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((folder / "TaskDb.dat").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const std::string number =
      which == "root" ? std::string("(SELECT rootpage FROM sqlite_master WHERE name='") + table + "')"
                      : std::string("(SELECT MAX(pageno) FROM dbstat WHERE name='") + table + "' AND pagetype='leaf')";
  const std::string sql = "SELECT " + number + ", page_size FROM pragma_page_size";
  sqlite3_stmt* statement = nullptr;
  Page page;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    page = {sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1)};
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return page;
}

// Overwrites `page` of the folder's TaskDb.dat with junk.
void DamagePage(const fs::path& folder, const Page& page) {
  std::fstream file(folder / "TaskDb.dat", std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((page.number - 1) * page.size);
  const std::string junk(static_cast<size_t>(page.size), '\xA5');
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  ASSERT_TRUE(file.good());
}

// A damaged TaskBase page shows when the kernel reads it: the start or the
// start-up load fails, and the client is told; a load that answers S_OK has
// handed over every stored task. The kernel rewrites nothing it could not
// read: the P2spTask rows, on undamaged pages, are all still there.
TEST_F(StorageFaultTrial, ADamagedPageFailsTheStartOrTheLoadAndDropsNoRow) {
  for (const std::string which : {"root", "leaf"}) {
    SCOPED_TRACE(which + " page of TaskBase");
    folder_ = MakeTempDir("damaged-" + which);
    fs::create_directories(folder_ / "downloads");
    const std::vector<uint64_t> stored = StoreTasks(200);
    ASSERT_EQ(StoredIds(folder_, "P2spTask"), stored);
    const Page page = PageOf(folder_, "TaskBase", which);
    ASSERT_GT(page.number, 1);
    ASSERT_NO_FATAL_FAILURE(DamagePage(folder_, page));
    std::string damage;
    StoredIds(folder_, "TaskBase", &damage);
    ASSERT_FALSE(damage.empty()) << "the damage must show to SQLite";

    LifecycleSink sink;
    ITessary* kernel = StartKernel(sink);
    HRESULT loaded = S_OK;
    if (sink.initialized == 1) {
      ITaskMgr* taskMgr = nullptr;
      ASSERT_EQ(kernel->GetTaskMgr(&taskMgr), S_OK);
      InitialLoad load;
      loaded = taskMgr->LoadInitiallyAsync(&load, 0);
      if (SUCCEEDED(loaded)) {
        EXPECT_TRUE(library_.PumpUntil([&] { return load.done; }));
        loaded = load.result;
      }
      if (SUCCEEDED(loaded)) {
        EXPECT_EQ(load.items.size(), stored.size()) << "a load that succeeded left tasks out";
      }
      for (ITaskBasic* basic : load.items) basic->Release();
      taskMgr->Release();
    }
    EXPECT_TRUE(sink.fatalErrors > 0 || FAILED(loaded)) << "the damage went unreported";
    StopKernel(kernel, sink);
    EXPECT_EQ(StoredIds(folder_, "P2spTask"), stored);
  }
}

// A folder the kernel may not write in, or a TaskDb.dat it may only read:
// the start fails with a fatal error rather than at the first change, which
// would be reported saved first, and the stored tasks stay as they were.
TEST_F(StorageFaultTrial, StorageThatCannotBeWrittenFailsTheStartAndKeepsEveryRow) {
  const std::vector<uint64_t> stored = StoreTasks(5);
  for (const FaultVfs::OpenMode mode : {FaultVfs::OpenMode::kNoJournal, FaultVfs::OpenMode::kReadOnlyFile}) {
    SCOPED_TRACE(mode == FaultVfs::OpenMode::kNoJournal ? "read-only folder" : "read-only file");
    FaultVfs::SetOpenMode(mode);
    LifecycleSink sink;
    ITessary* kernel = StartKernel(sink);
    EXPECT_EQ(sink.initialized, 0);
    EXPECT_EQ(sink.fatalErrors, 1);
    StopKernel(kernel, sink);
    FaultVfs::SetOpenMode(FaultVfs::OpenMode::kNormal);
    EXPECT_EQ(StoredIds(folder_, "TaskBase"), stored);
  }
}

// ITask::IsCommited of task `id`: S_OK once its rows are stored, S_FALSE
// again when storing them failed.
HRESULT CommitStateOf(ITaskMgr* taskMgr, uint64_t id) {
  ITaskBasic* basic = nullptr;
  ITask* task = nullptr;
  if (taskMgr->GetTaskFromId(id, &basic) != S_OK || basic->GetTask(&task) != S_OK || task == nullptr) return E_FAIL;
  const HRESULT committed = task->IsCommited();
  task->Release();
  basic->Release();
  return committed;
}

// The disk fills in the middle of a churn of creates, commits and destroys.
// From then on a destroy of a stored task is answered as failed, as its
// delete never reached the file, and the task stays; a commit that could not
// be stored either leaves its task uncommitted, which the client sees, or is
// kept (its batch failed) and stored once there is room. Once there is room
// again saving goes on, every task reported saved is stored, and so is every
// task the kernel holds committed.
TEST_F(StorageFaultTrial, ADiskThatFillsDuringAChurnReportsNothingSavedAndLosesNoSavedTask) {
  LifecycleSink sink;
  ITessary* kernel = StartKernel(sink);
  ASSERT_EQ(sink.initialized, 1);
  ITaskMgr* taskMgr = nullptr;
  ASSERT_EQ(kernel->GetTaskMgr(&taskMgr), S_OK);
  // Saved, as the answer of a destroy queued behind their commits says.
  std::vector<uint64_t> saved;
  const auto saveRound = [&] {
    const std::vector<uint64_t> round = {CreateCommitted(taskMgr), CreateCommitted(taskMgr)};
    ASSERT_EQ(Destroy(taskMgr, CreateCommitted(taskMgr)), S_OK);
    saved.insert(saved.end(), round.begin(), round.end());
  };
  for (int index = 0; index < 3; ++index) ASSERT_NO_FATAL_FAILURE(saveRound());

  FaultVfs::Arm(SQLITE_FULL);
  std::vector<uint64_t> createdWhileFull;
  for (size_t index = 0; index < 3; ++index) {
    SCOPED_TRACE("round " + std::to_string(index) + " on a full disk");
    for (int task = 0; task < 2; ++task) createdWhileFull.push_back(CreateCommitted(taskMgr));
    EXPECT_TRUE(FAILED(Destroy(taskMgr, saved[index]))) << "a destroy answered as saved";
  }
  EXPECT_GT(FaultVfs::FailureCount(), 0);
  FaultVfs::Disarm();
  ASSERT_NO_FATAL_FAILURE(saveRound());
  std::vector<uint64_t> heldCommitted;
  for (uint64_t id : createdWhileFull)
    if (CommitStateOf(taskMgr, id) == S_OK) heldCommitted.push_back(id);
  taskMgr->Release();
  StopKernel(kernel, sink);

  const std::vector<uint64_t> stored = StoredIds(folder_, "TaskBase");
  for (uint64_t id : saved) {
    EXPECT_TRUE(std::binary_search(stored.begin(), stored.end(), id)) << "task " << id << " reported saved, not stored";
  }
  for (uint64_t id : heldCommitted) {
    EXPECT_TRUE(std::binary_search(stored.begin(), stored.end(), id)) << "task " << id << " held committed, not stored";
  }
}

// Commits queued together while the disk is full fail as one batch: the
// host hears the error event once for the episode, however long it lasts;
// once there is room the commits are stored without the host asking again,
// and the stop answers S_OK.
TEST_F(StorageFaultTrial, CommitsOfAFullDiskAreStoredOnceThereIsRoomWithOneErrorEvent) {
  LifecycleSink sink;
  ITessary* kernel = StartKernel(sink);
  ASSERT_EQ(sink.initialized, 1);
  ITaskMgr* taskMgr = nullptr;
  ASSERT_EQ(kernel->GetTaskMgr(&taskMgr), S_OK);
  ASSERT_EQ(Destroy(taskMgr, CreateCommitted(taskMgr)), S_OK);  // the tables are there
  // The worker waits in the first commit's write while the others are
  // posted, so they queue and run as batches once the disk is full; a
  // command that runs alone answers its own failure instead.
  FaultVfs::Hold();
  std::vector<uint64_t> ids{CreateCommitted(taskMgr)};
  ASSERT_TRUE(library_.PumpUntil([] { return FaultVfs::Waiting() > 0; }));
  for (int index = 1; index < 300; ++index) ids.push_back(CreateCommitted(taskMgr));
  FaultVfs::Arm(SQLITE_FULL);
  FaultVfs::EndHold();
  ASSERT_TRUE(library_.PumpUntil([&] { return sink.fatalErrors > 0; })) << "no batch failed on the full disk";
  // Attempts fail for a while longer: still one episode.
  const int failures = FaultVfs::FailureCount();
  ASSERT_TRUE(library_.PumpUntil([&] { return FaultVfs::FailureCount() > failures + 2; }));
  FaultVfs::Disarm();
  ASSERT_TRUE(library_.PumpUntil([&] { return kernel->IsBusy() == S_FALSE; }));
  EXPECT_EQ(sink.fatalErrors, 1) << "once per episode, not at every tick of it";
  std::vector<uint64_t> committed;
  for (uint64_t id : ids)
    if (CommitStateOf(taskMgr, id) == S_OK) committed.push_back(id);
  EXPECT_FALSE(committed.empty()) << "some commits were kept rather than answered as failed";
  taskMgr->Release();
  EXPECT_EQ(kernel->Uninitialize(), S_OK);
  StopKernel(kernel, sink);
  const std::vector<uint64_t> stored = StoredIds(folder_, "TaskBase");
  for (uint64_t id : committed)
    EXPECT_TRUE(std::binary_search(stored.begin(), stored.end(), id)) << "task " << id << " held committed, not stored";
}

}  // namespace
}  // namespace tessary::test
