#pragma once

// A host's means for following a download across a restart: the kernel
// loaded by path in a folder of the test's own, stopped and started again
// there, the restored task found and started, and a loopback seeder in a
// process of its own.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessary/IBtDownloadHelper.h"
#include "tessary/IBtSeedFileParser.h"
#include "tessary/ITessary.h"
#include "tessary/ResultCodes.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/TaskStatus.h"
#include "examples/native_client/ClientSupport.h"
#include "tests/host/HostKernel.h"
#include "tests/host/HostTasks.h"
#include "tests/host/TaskMgrCallbacks.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/sdk/engine/LoopbackHttpServer.h"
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
    int output[2];
    if (pipe(input) != 0) return;
    if (pipe(output) != 0) {
      close(input[0]);
      close(input[1]);
      return;
    }
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "tessary_test_seeder").string();
    const std::string torrentText = torrent.string(), folderText = folder.string(),
                      rate = std::to_string(kSeedBytesPerSecond);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(torrentText.c_str()),
                    const_cast<char*>(folderText.c_str()), const_cast<char*>(rate.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
  }
  ~SeederProcess() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  SeederProcess(const SeederProcess&) = delete;
  SeederProcess& operator=(const SeederProcess&) = delete;
  bool Started() const { return pid_ > 0; }
  // The seed's port, from the line the seeder prints before it writes its
  // torrent ("seeding FOLDER at 127.0.0.1:PORT"); 0 when it printed none.
  uint16_t Port() {
    std::string line;
    char byte = 0;
    while (output_ >= 0 && line.find('\n') == std::string::npos && read(output_, &byte, 1) == 1) line += byte;
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1));
  }

 private:
  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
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

  // Pumps until `seeder` seeds, which it tells by writing its `torrent`.
  void AwaitSeed(const SeederProcess& seeder, const fs::path& torrent) {
    ASSERT_TRUE(seeder.Started());
    ASSERT_TRUE(library_.PumpUntil([&] { return fs::exists(torrent); }, 60000)) << "the seeder wrote no torrent";
  }
  // The parsed seed file `torrent`, through the kernel's Bt download helper.
  IBtSeedFileInfo* ParseSeed(const fs::path& torrent) {
    IBtDownloadHelper* helper = nullptr;
    EXPECT_EQ(kernel_->GetBtDownloadHelper(&helper), S_OK);
    if (helper == nullptr) return nullptr;
    IBtSeedFileParser* parser = nullptr;
    EXPECT_EQ(helper->CreateSeedFileParser(Wide(torrent.string()).c_str(), &parser), S_OK);
    helper->Release();
    if (parser == nullptr) return nullptr;
    ParseDone parsed;
    IBtSeedFileInfo* info = nullptr;
    EXPECT_EQ(parser->ParseAsync(&parsed, 0), S_OK);
    EXPECT_TRUE(library_.PumpUntil([&] { return parsed.done; }));
    EXPECT_EQ(parsed.result, S_OK);
    if (parsed.result == S_OK) {
      EXPECT_EQ(parser->GetResult(&info), S_OK);
    }
    parser->Release();
    return info;
  }
  BSTR Text(const std::string& text) { return library_.allocString(Wide(text).c_str()); }
  // A new P2sp task of `url`, saved as `name` in the downloads folder.
  IP2spTask* NewP2spTask(const std::string& url, const std::string& name) {
    return test::NewP2spTask(library_, taskMgr_, url, folder_ / "downloads", name);
  }
  // `request` asks only for what lies from `offset` on.
  static void ExpectAsksForTheRest(const ReceivedRequest& request, size_t offset) {
    const auto range = request.headers.find("range");
    ASSERT_NE(range, request.headers.end()) << request.target << ": asked for the whole file";
    EXPECT_EQ(range->second.rfind("bytes=" + std::to_string(offset) + "-", 0), 0u) << range->second;
  }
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
  void RestartStartAndFinish(ULONGLONG id, ULONG status, const std::function<void(ITask*)>& watch = {}) {
    ITaskBasic* restored = RestartAndFindTheTask(id);
    ASSERT_NE(restored, nullptr);
    StartRestoredAndFinish(restored, status, watch);
    restored->Release();
  }
  // The stopped `restored` task started, followed to `status`; `watch` sees
  // its main object from the start's answer on, at every turn of the pump.
  // Without a watch the host holds nothing of the task but `restored`, as a
  // host that only lists its tasks does.
  void StartRestoredAndFinish(ITaskBasic* restored, ULONG status, const std::function<void(ITask*)>& watch = {}) {
    EXPECT_EQ(StatusOf(restored), static_cast<ULONG>(TS_Stopped));
    ASSERT_NO_FATAL_FAILURE(StartAndWait(restored, true));
    ITask* main = nullptr;
    if (watch) {
      ASSERT_EQ(restored->GetTask(&main), S_OK) << "the start raised the restored task to its main object";
    }
    EXPECT_TRUE(library_.PumpUntil(
        [&] {
          if (watch) watch(main);
          return StatusOf(restored) == status;
        },
        60000))
        << "the restored task ends in status " << StatusOf(restored);
    if (main != nullptr) main->Release();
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
