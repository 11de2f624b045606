// The life of a download across a restart, as a user lives it, with a
// host's means only: the public headers and libtessary.so loaded by path,
// the stand-in engine doing the real transfer on loopback. Create, download half, stop, quit; start the kernel again in the
// same folder, start the restored task, and it resumes from the bytes on
// disk to its end, byte for byte.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessary/IP2spTask.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/TaskStatus.h"
#include "tests/host/HostKernel.h"
#include "tests/host/TaskMgrCallbacks.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/sdk/engine/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using namespace QzTessary;

constexpr size_t kSize = 2 * 1024 * 1024 + 333;

class RestartResumeTest : public testing::Test {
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
  // Starts `basic` and pumps until its start has answered S_OK.
  void StartAndWait(ITaskBasic* basic, BOOL force = FALSE) {
    StartStopCallback started;
    ASSERT_TRUE(SUCCEEDED(basic->Start(force, &started, 1)));
    ASSERT_TRUE(library_.PumpUntil([&] { return !started.results.empty(); }));
    EXPECT_EQ(started.results, std::vector<HRESULT>{S_OK}) << "the start answers once, with its real outcome";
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

TEST_F(RestartResumeTest, AP2spDownloadStoppedHalfWayResumesAfterARestart) {
  const std::string body = PatternBytes(kSize);
  LoopbackHttpServer server;
  server.Put("/file.bin", {.body = body, .stallAfter = kSize / 2});
  ASSERT_NO_FATAL_FAILURE(StartKernel());

  BSTR url = Text(server.Url("/file.bin"));
  BSTR folder = Text((folder_ / "downloads").string());
  BSTR name = Text("file.bin");
  BSTR none = Text("");
  IP2spTask* task = nullptr;
  ASSERT_EQ(taskMgr_->CreateP2spTask(url, nullptr, folder, name, none, 0, 0, &task), S_OK);
  for (BSTR text : {url, folder, name, none}) library_.freeString(text);
  ASSERT_EQ(task->Commit(), S_OK);
  ITaskBasic* basic = nullptr;
  ASSERT_EQ(task->GetBasic(&basic), S_OK);
  ULONGLONG id = 0;
  ASSERT_EQ(basic->GetId(&id), S_OK);
  ASSERT_NO_FATAL_FAILURE(StartAndWait(basic));
  ASSERT_TRUE(library_.PumpUntil([&] { return Received(task) == kSize / 2; })) << "half of it came";
  ASSERT_NO_FATAL_FAILURE(StopAndWait(basic));
  basic->Release();
  task->Release();

  // The rest is there to be had after the restart.
  server.Put("/file.bin", {.body = body});
  const size_t requestsBefore = server.Requests().size();
  ITaskBasic* restored = RestartAndFindTheTask(id);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(StatusOf(restored), static_cast<ULONG>(TS_Stopped));
  ASSERT_NO_FATAL_FAILURE(StartAndWait(restored));
  ASSERT_TRUE(library_.PumpUntil([&] { return StatusOf(restored) == TS_Succeeded; }));
  restored->Release();

  EXPECT_EQ(ReadFileBytes(folder_ / "downloads" / "file.bin"), body) << "byte for byte";
  const std::vector<ReceivedRequest> requests = server.Requests();
  ASSERT_GT(requests.size(), requestsBefore);
  const auto range = requests[requestsBefore].headers.find("range");
  ASSERT_NE(range, requests[requestsBefore].headers.end()) << "the restored task asked for the rest only";
  EXPECT_EQ(range->second.rfind("bytes=" + std::to_string(kSize / 2) + "-", 0), 0u) << range->second;
}

}  // namespace
}  // namespace tessary::test
