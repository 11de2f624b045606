#pragma once

// A host's means for following a download across a restart: the kernel
// loaded by path in a folder of the test's own, stopped and started again
// there, the restored task found and started, and a loopback seeder in a
// process of its own.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessary/IBtSeedFileParser.h"
#include "tessary/ITessary.h"
#include "tessary/ResultCodes.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/TaskStatus.h"
#include "examples/native_client/ClientSupport.h"
#include "tests/host/HostKernel.h"
#include "tests/host/TaskMgrCallbacks.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

extern "C" char** environ;

namespace tessary::test {

namespace fs = std::filesystem;
using namespace QzTessary;

// The seed sends no faster, so a download can be stopped half way.
constexpr int kSeedBytesPerSecond = 1024 * 1024;

// The test seeder (beside this program) seeding a torrent of `folder` on
// loopback, rate-limited; it writes `torrent` once it seeds, and ends when
// its standard input does.
class SeederProcess {
 public:
  SeederProcess(const fs::path& torrent, const fs::path& folder) {
    int input[2];
    if (pipe(input) != 0) return;
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "tessary_test_seeder").string();
    const std::string torrentText = torrent.string(), folderText = folder.string(),
                      rate = std::to_string(kSeedBytesPerSecond);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(torrentText.c_str()),
                    const_cast<char*>(folderText.c_str()), const_cast<char*>(rate.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    input_ = input[1];
  }
  ~SeederProcess() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  SeederProcess(const SeederProcess&) = delete;
  SeederProcess& operator=(const SeederProcess&) = delete;
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
  int input_ = -1;
};

using ParseDone = example::Completion<IBtSeedFileParserParseCallback, IBtSeedFileParser>;

class RestartFixture : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempDir("host-restart");
    fs::create_directories(folder_ / "downloads");
  }
  void TearDown() override {
    if (taskMgr_ != nullptr) StopKernel();
  }

  void StartKernel() {
    ASSERT_NO_FATAL_FAILURE(kernel_.Start(folder_));
    ASSERT_EQ(kernel_->GetTaskMgr(&taskMgr_), S_OK);
  }
  void StopKernel() {
    taskMgr_->Release();
    taskMgr_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(kernel_.Stop());
  }
  // The kernel started again in the same folder, with its stored tasks
  // loaded; the one stored task.
  ITaskBasic* RestartAndFindTheTask(ULONGLONG id) {
    StopKernel();
    StartKernel();
    InitialLoad load;
    EXPECT_EQ(taskMgr_->LoadInitiallyAsync(&load, 1), S_OK);
    EXPECT_TRUE(library_.PumpUntil([&] { return load.done; }));
    EXPECT_EQ(load.result, S_OK);
    ITaskBasic* found = nullptr;
    for (ITaskBasic* basic : load.items) {
      ULONGLONG storedId = 0;
      EXPECT_EQ(basic->GetId(&storedId), S_OK);
      if (storedId == id && found == nullptr) {
        found = basic;
      } else {
        basic->Release();
      }
    }
    return found;
  }

  BSTR Text(const std::string& text) { return library_.allocString(Wide(text).c_str()); }
  ULONG StatusOf(ITaskBasic* task) {
    ULONG status = TS_Unknown;
    EXPECT_EQ(task->GetStatus(&status), S_OK);
    return status;
  }
  static ULONGLONG Received(ITask* task) {
    ITaskStatusDetail* detail = nullptr;
    ULONGLONG received = 0;
    if (SUCCEEDED(task->GetStatusDetail(&detail))) {
      detail->GetTotalReceiveSize(&received);
      detail->Release();
    }
    return received;
  }
  // The restored task `id` started after a restart, followed to `status`.
  void RestartStartAndFinish(ULONGLONG id, ULONG status) {
    ITaskBasic* restored = RestartAndFindTheTask(id);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(StatusOf(restored), static_cast<ULONG>(TS_Stopped));
    ASSERT_NO_FATAL_FAILURE(StartAndWait(restored, true));
    EXPECT_TRUE(library_.PumpUntil([&] { return StatusOf(restored) == status; }, 60000))
        << "the restored task ends in status " << StatusOf(restored);
    restored->Release();
  }
  // Commits the new `task`, starts it and pumps until it runs; its record,
  // and its id in `id`.
  ITaskBasic* CommitAndStart(ITask* task, ULONGLONG& id) {
    EXPECT_EQ(task->Commit(), S_OK);
    ITaskBasic* basic = nullptr;
    EXPECT_EQ(task->GetBasic(&basic), S_OK);
    if (basic == nullptr) return nullptr;
    EXPECT_EQ(basic->GetId(&id), S_OK);
    StartAndWait(basic);
    return basic;
  }
  // Starts `basic` and pumps until its start has answered S_OK, or, when
  // `mayFinish`, KRN_E_TASK_COMPLETED: a rest small enough may be in before
  // the start's wait looks.
  void StartAndWait(ITaskBasic* basic, bool mayFinish = false) {
    StartStopCallback started;
    ASSERT_TRUE(SUCCEEDED(basic->Start(FALSE, &started, 1)));
    ASSERT_TRUE(library_.PumpUntil([&] { return !started.results.empty(); }));
    ASSERT_EQ(started.results.size(), 1u) << "the start answers once";
    if (mayFinish && started.results[0] == KRN_E_TASK_COMPLETED) return;
    EXPECT_EQ(started.results[0], S_OK);
  }
  void StopAndWait(ITaskBasic* basic) {
    StartStopCallback stopped;
    ASSERT_TRUE(SUCCEEDED(basic->Stop(&stopped, 2)));
    ASSERT_TRUE(library_.PumpUntil([&] { return !stopped.results.empty(); }));
    EXPECT_EQ(stopped.results, std::vector<HRESULT>{S_OK});
  }

  KernelLibrary library_;
  HostKernel kernel_{library_};
  ITaskMgr* taskMgr_ = nullptr;
  fs::path folder_;
};

}  // namespace tessary::test
