// A file:// download as a host does it, with libtessary.so loaded by path:
// create, commit, start, stop in the middle, start again, complete, and find
// the task again after the kernel restarts in the same folder. The engine
// stand-in is scripted, so the bytes move only when the test says.

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/include/DownloadEngine.h"
#include "sdk/include/DownloadEngineControl.h"
#include "tessary/IP2spTask.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/TaskEvents.h"
#include "tessary/TaskStatus.h"
#include "tests/host/HostKernel.h"
#include "tests/host/HostTasks.h"
#include "tests/host/TaskMgrCallbacks.h"
#include "tests/support/TestEnvironment.h"
#include "tests/sdk/engine/EngineFiles.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using namespace QzTessary;

// 3,146,245 bytes: an odd size, so that halves and quarters do not divide evenly and a rounding
// slip shows in the byte comparisons.
constexpr uint64_t kSourceSize = 3 * 1024 * 1024 + 517;

// The engine's control entry, from the very library the kernel loaded.
class EngineScript {
 public:
  // Opening a library that is already loaded gives the same instance, so the mode set here is the
  // one the kernel's engine sees. It is set while the fixture is built, before a task exists that
  // could move bytes by itself.
  EngineScript() {
    const auto path = fs::read_symlink("/proc/self/exe").parent_path() / "SDK" / "Brevix.dll";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    control_ = handle_ == nullptr ? nullptr
                                  : reinterpret_cast<BrevixControlFunction>(dlsym(handle_, kBrevixControlEntry));
    EXPECT_NE(control_, nullptr);
    EXPECT_EQ(Run(kBrevixScripted), 0);
  }
  // Gives back this object's own reference only; the kernel's hold on the engine is separate.
  ~EngineScript() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  EngineScript(const EngineScript&) = delete;
  EngineScript& operator=(const EngineScript&) = delete;

  // Runs `operation` on every downloading task; answers how many there were.
  int OnDownloading(BrevixControlOperation operation, int64_t value = 0) {
    int moved = 0;
    // Handles are taken to count up from 1, so the number of create calls made so far is also the
    // last handle to try.
    const int64_t created = Run(kBrevixCallCount, 0, 0, "QZ_CreateP2spTask");
    for (int64_t handle = 1; handle <= created; ++handle) {
      // Finished or stopped tasks keep their place in the count and are passed over. The answer
      // therefore lets a test check how many tasks were really running.
      if (Run(kBrevixTaskState, static_cast<uint32_t>(handle)) != kEngineStateDownloading) continue;
      EXPECT_EQ(Run(operation, static_cast<uint32_t>(handle), value), 0);
      ++moved;
    }
    return moved;
  }

 private:
  // Without the control entry every request answers failure, so a missing engine shows as failed
  // expectations and not as a call through null.
  int64_t Run(uint32_t operation, uint32_t handle = 0, int64_t value = 0, const char* text = nullptr) {
    return control_ == nullptr ? kBrevixControlFailed : control_(operation, handle, value, text, nullptr, 0);
  }

  void* handle_ = nullptr;
  BrevixControlFunction control_ = nullptr;
};

// Records every status a task reports through its events.
class StatusSink final : public example::StackComObject<ITaskBasicEvent> {
 public:
  HRESULT OnInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnReInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitializing(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitialized(ITaskBasic*) override { return S_OK; }
  // Asks the task for its status instead of using the event's argument, so the list holds what a
  // host would read at that moment.
  HRESULT OnStatusChanged(ITaskBasic* task, LONG) override {
    ULONG status = TS_Unknown;
    task->GetStatus(&status);
    statuses.push_back(status);
    return S_OK;
  }
  HRESULT OnInRecycleStateChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnCategoryChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnUserReadChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnPlayableChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnBackgroundChanged(ITaskBasic*) override { return S_OK; }

  // Tells only that the status occurred, not when or how often.
  bool Saw(ULONG status) const { return std::find(statuses.begin(), statuses.end(), status) != statuses.end(); }

  // Kept across kernel restarts within one test, with the statuses of all its tasks in one list.
  std::vector<ULONG> statuses;
};

class P2spDownloadByPathTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempDir("host-p2sp");
    fs::create_directories(folder_ / "downloads");
    std::string bytes(kSourceSize, '\0');
    // The fixed seed gives the same source in each run. Varied bytes make a shifted or repeated
    // piece visible, which a file of zeros would hide.
    std::mt19937 random(20261228);
    for (char& byte : bytes) byte = static_cast<char>(random());
    source_ = bytes;
    WriteFileBytes(folder_ / "source.bin", source_);
  }

  // A started kernel in folder_ with its task manager.
  void StartKernel() {
    // A fatal failure leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_NO_FATAL_FAILURE(kernel_.Start(folder_));
    ASSERT_EQ(kernel_->GetTaskMgr(&taskMgr_), S_OK);
    ASSERT_EQ(taskMgr_->AttachListener(static_cast<ITaskBasicEvent*>(&statuses_)), S_OK);
  }

  // Undoes StartKernel in reverse: the listener and the task manager go first, since
  // HostKernel::Stop expects its own reference to the kernel to be the last.
  void StopKernel() {
    taskMgr_->DetachListener(static_cast<ITaskBasicEvent*>(&statuses_));
    taskMgr_->Release();
    taskMgr_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(kernel_.Stop());
    EXPECT_EQ(statuses_.references, 0u) << "the kernel let the host's sink go";
  }

  // Answers a reference the caller must release, or null when creation was refused. Tasks of one
  // test share the source and the folder, so each needs its own file name.
  IP2spTask* CreateAndCommit(const std::string& fileName = "copy.bin") {
    IP2spTask* task =
        NewP2spTask(library_, taskMgr_, "file://" + (folder_ / "source.bin").string(), folder_ / "downloads", fileName);
    if (task != nullptr) {
      EXPECT_EQ(task->Commit(), S_OK);
    }
    return task;
  }

  ULONG StatusOf(ITaskBasic* task) {
    ULONG status = TS_Unknown;
    EXPECT_EQ(task->GetStatus(&status), S_OK);
    return status;
  }

  // Pumping is needed because the kernel's work arrives as messages on this thread. A status that
  // comes and goes between two looks is missed here; statuses_ is the place to find it.
  bool PumpUntilStatus(ITaskBasic* task, ULONG status) {
    return library_.PumpUntil([&] { return StatusOf(task) == status; });
  }

  // The order matters: kernel_ refers to library_, and members are destroyed in reverse, so the
  // library is closed after everything that uses it.
  KernelLibrary library_;
  EngineScript engine_;
  HostKernel kernel_{library_};
  StatusSink statuses_;
  ITaskMgr* taskMgr_ = nullptr;
  fs::path folder_;
  std::string source_;
};

TEST_F(P2spDownloadByPathTest, StoppedInTheMiddleResumesCompletesAndLoadsAgain) {
  ASSERT_NO_FATAL_FAILURE(StartKernel());
  IP2spTask* task = CreateAndCommit();
  ASSERT_NE(task, nullptr);
  ITaskBasic* basic = nullptr;
  ASSERT_EQ(task->GetBasic(&basic), S_OK);
  ULONGLONG id = 0;
  ASSERT_EQ(basic->GetId(&id), S_OK);
  const fs::path target = folder_ / "downloads" / "copy.bin";
  const fs::path partial = target.string() + ".qznq";

  // One callback serves both starts. Its results add up, so the first wait is for one answer and
  // the later wait for two.
  StartStopCallback started;
  ASSERT_TRUE(SUCCEEDED(basic->Start(FALSE, &started, 1)));
  // The start answers once the engine runs the task.
  ASSERT_TRUE(library_.PumpUntil([&] { return started.results.size() == 1; }));
  ASSERT_EQ(StatusOf(basic), static_cast<ULONG>(TS_Started));
  // Moves 1,573,122 bytes, the rounded-down half. The answer 1 proves that exactly this one task
  // was downloading.
  ASSERT_EQ(engine_.OnDownloading(kBrevixAdvance, kSourceSize / 2), 1);
  ITaskStatusDetail* detail = nullptr;
  ASSERT_EQ(task->GetStatusDetail(&detail), S_OK);
  // The engine has the bytes at once, but the kernel's counters follow later, so the test pumps
  // until they agree. Stopping earlier could leave the half unreported.
  ASSERT_TRUE(library_.PumpUntil([&] {
    ULONGLONG received = 0;
    return SUCCEEDED(detail->GetTotalReceiveSize(&received)) && received == kSourceSize / 2;
  }));
  detail->Release();

  StartStopCallback stopped;
  ASSERT_TRUE(SUCCEEDED(basic->Stop(&stopped, 2)));
  // A host starts again once the stop has answered.
  ASSERT_TRUE(library_.PumpUntil([&] { return !stopped.results.empty(); }));
  EXPECT_EQ(StatusOf(basic), static_cast<ULONG>(TS_Stopped));
  // The unfinished file has its own name beside the target, and must hold precisely the first half
  // for the resume to build on.
  EXPECT_EQ(ReadFileBytes(partial), source_.substr(0, kSourceSize / 2)) << "the half received is kept";

  ASSERT_TRUE(SUCCEEDED(basic->Start(FALSE, &started, 3)));
  ASSERT_TRUE(library_.PumpUntil([&] { return started.results.size() == 2; }));
  ASSERT_EQ(StatusOf(basic), static_cast<ULONG>(TS_Started));
  // Only the rest is sent: a download that started over would stop half way.
  ASSERT_EQ(engine_.OnDownloading(kBrevixAdvance, kSourceSize - kSourceSize / 2), 1);
  ASSERT_TRUE(PumpUntilStatus(basic, TS_Succeeded));
  // Whole lists are compared, so a request answered twice fails as surely as one answered with an
  // error.
  EXPECT_EQ(started.results, (std::vector<HRESULT>{S_OK, S_OK}));
  EXPECT_EQ(stopped.results, std::vector<HRESULT>{S_OK});
  EXPECT_TRUE(statuses_.Saw(TS_Started));
  EXPECT_TRUE(statuses_.Saw(TS_Stopped));
  EXPECT_EQ(statuses_.statuses.back(), static_cast<ULONG>(TS_Succeeded));
  EXPECT_EQ(ReadFileBytes(target), source_) << "byte for byte";
  EXPECT_FALSE(fs::exists(partial));

  // The host's references go before the kernel does; one kept here would still be alive when the
  // library is asked whether it can unload.
  basic->Release();
  task->Release();
  ASSERT_NO_FATAL_FAILURE(StopKernel());

  ASSERT_NO_FATAL_FAILURE(StartKernel());
  InitialLoad load;
  // A restarted kernel hands out its stored tasks only on request, and the single item proves that
  // the task was stored once.
  ASSERT_EQ(taskMgr_->LoadInitiallyAsync(&load, 4), S_OK);
  ASSERT_TRUE(library_.PumpUntil([&] { return load.done; }));
  EXPECT_EQ(load.result, S_OK);
  ASSERT_EQ(load.items.size(), 1u);
  ITaskBasic* stored = load.items.front();
  ULONGLONG storedId = 0;
  ULONG type = TT_Unknown;
  ASSERT_EQ(stored->GetId(&storedId), S_OK);
  ASSERT_EQ(stored->GetType(&type), S_OK);
  EXPECT_EQ(storedId, id);
  EXPECT_EQ(type, static_cast<ULONG>(TT_P2sp));
  EXPECT_EQ(StatusOf(stored), static_cast<ULONG>(TS_Succeeded));

  TaskLoad main;
  // The first load gives only the basic part; this one takes an array, here of one, and gives the
  // full task with its name and counters.
  ASSERT_EQ(taskMgr_->LoadTaskAsync(&stored, 1, 0, &main, 5), S_OK);
  ASSERT_TRUE(library_.PumpUntil([&] { return main.done; }));
  EXPECT_EQ(main.result, S_OK);
  ASSERT_EQ(main.items.size(), 1u);
  ITask* loaded = main.items.front();
  BSTR name = nullptr;
  ASSERT_EQ(loaded->GetName(&name), S_OK);
  EXPECT_EQ(std::u16string(name), u"copy.bin");
  library_.freeString(name);
  // The counters of the last answer were stored with the task.
  ITaskStatusDetail* storedDetail = nullptr;
  ASSERT_EQ(loaded->GetStatusDetail(&storedDetail), S_OK);
  ULONGLONG storedSize = 0, storedReceived = 0;
  EXPECT_EQ(storedDetail->GetResourceSize(&storedSize), S_OK);
  EXPECT_EQ(storedDetail->GetTotalReceiveSize(&storedReceived), S_OK);
  EXPECT_EQ(storedSize, kSourceSize);
  EXPECT_EQ(storedReceived, kSourceSize);
  storedDetail->Release();
  loaded->Release();
  // The items of both loads are references the test must give back before the kernel stops.
  stored->Release();
  ASSERT_NO_FATAL_FAILURE(StopKernel());
  EXPECT_EQ(library_.canUnloadNow(), S_OK) << "nothing of the library is left alive";
}

// A host may uninitialise while downloads run: the engine goes down with its
// tasks, and nothing of them may outlive the kernel (the library unloads and
// LeakSanitizer finds nothing). A restart finds them stopped, where they left.
TEST_F(P2spDownloadByPathTest, UninitialisedWhileDownloadingLetsTheTasksGoAndLoadsThemStopped) {
  constexpr int kTasks = 3;
  ASSERT_NO_FATAL_FAILURE(StartKernel());
  StartStopCallback started;
  std::vector<ULONGLONG> ids;
  for (int index = 0; index < kTasks; ++index) {
    IP2spTask* task = CreateAndCommit("running-" + std::to_string(index) + ".bin");
    ASSERT_NE(task, nullptr);
    ITaskBasic* basic = nullptr;
    ASSERT_EQ(task->GetBasic(&basic), S_OK);
    ULONGLONG id = 0;
    ASSERT_EQ(basic->GetId(&id), S_OK);
    ids.push_back(id);
    ASSERT_TRUE(SUCCEEDED(basic->Start(FALSE, &started, static_cast<ULONG>(index))));
    // Released while the start is still pending: the kernel has to keep a running task alive
    // without the host's help.
    basic->Release();
    task->Release();
  }
  ASSERT_TRUE(library_.PumpUntil([&] { return started.results.size() == kTasks; }));
  EXPECT_EQ(started.results, std::vector<HRESULT>(kTasks, S_OK));
  // A quarter, 786,561 bytes, leaves each task well short of its end, so the stop below meets
  // three live downloads.
  ASSERT_EQ(engine_.OnDownloading(kBrevixAdvance, kSourceSize / 4), kTasks) << "all of them still downloading";
  ASSERT_NO_FATAL_FAILURE(StopKernel());
  // The callback outlives the kernel here, so its count shows whether the kernel dropped every
  // reference it took.
  EXPECT_EQ(started.references, 0u);
  EXPECT_EQ(library_.canUnloadNow(), S_OK) << "the running tasks went with the kernel";
  for (int index = 0; index < kTasks; ++index) {
    const fs::path partial = folder_ / "downloads" / ("running-" + std::to_string(index) + ".bin.qznq");
    // Read with the kernel down, so the bytes must have reached the files by the end of the
    // shut-down.
    EXPECT_EQ(ReadFileBytes(partial), source_.substr(0, kSourceSize / 4)) << "what was received is kept";
  }

  ASSERT_NO_FATAL_FAILURE(StartKernel());
  InitialLoad load;
  ASSERT_EQ(taskMgr_->LoadInitiallyAsync(&load, 1), S_OK);
  ASSERT_TRUE(library_.PumpUntil([&] { return load.done; }));
  EXPECT_EQ(load.result, S_OK);
  std::vector<ULONGLONG> loaded;
  for (ITaskBasic* basic : load.items) {
    ULONGLONG id = 0;
    EXPECT_EQ(basic->GetId(&id), S_OK);
    loaded.push_back(id);
    // No one called Stop on these tasks, yet they must not come back as started: no engine task
    // stands behind them any more.
    EXPECT_EQ(StatusOf(basic), static_cast<ULONG>(TS_Stopped)) << "task " << id;
    basic->Release();
  }
  // Both lists are sorted because the test asks for the same set of tasks, not for an order of
  // loading.
  std::sort(loaded.begin(), loaded.end());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(loaded, ids);
  ASSERT_NO_FATAL_FAILURE(StopKernel());
  EXPECT_EQ(library_.canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace tessary::test
