// The life of a download across a restart, as a user lives it, with a
// host's means only: the public headers and libtessary.so loaded by path,
// the stand-in engine doing the real transfer on loopback. Create, download
// half, stop, quit; start the kernel again in the same folder, start the
// restored task, and it resumes from the bytes on disk to its end, byte for
// byte.

#include <gtest/gtest.h>

#include "tessary/IBtTask.h"
#include "tessary/IP2spTask.h"
#include "tests/host/RestartFixture.h"
#include "tests/sdk/engine/LoopbackHttpServer.h"

namespace tessary::test {
namespace {

using RestartResumeTest = RestartFixture;

constexpr size_t kSize = 2 * 1024 * 1024 + 333;

// A restart between every step: made, started, stopped half way, finished,
// and looked at once more.
TEST_F(RestartResumeTest, AP2spDownloadResumesAcrossARestartBetweenEveryStep) {
  const std::string body = PatternBytes(kSize);
  LoopbackHttpServer server;
  server.Put("/file.bin", {.body = body, .stallAfter = kSize / 2});
  ASSERT_NO_FATAL_FAILURE(StartKernel());

  IP2spTask* task = NewP2spTask(server.Url("/file.bin"), "file.bin");
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(task->Commit(), S_OK);
  ULONGLONG id = 0;
  {
    ITaskBasic* basic = nullptr;
    ASSERT_EQ(task->GetBasic(&basic), S_OK);
    ASSERT_EQ(basic->GetId(&id), S_OK);
    basic->Release();
  }
  task->Release();

  // Never started before the restart: its first start is of a restored task.
  ITaskBasic* restored = RestartAndFindTheTask(id);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(StatusOf(restored), static_cast<ULONG>(TS_StandBy));
  ASSERT_NO_FATAL_FAILURE(StartAndWait(restored));
  const fs::path data = folder_ / "downloads" / "file.bin.qznq";
  ASSERT_TRUE(library_.PumpUntil([&] {
    std::error_code ignored;
    return fs::file_size(data, ignored) == kSize / 2;
  })) << "half of it came";
  ASSERT_NO_FATAL_FAILURE(StopAndWait(restored));
  restored->Release();

  // The rest is there to be had after the next restart.
  server.Put("/file.bin", {.body = body});
  const size_t requestsBefore = server.Requests().size();
  ASSERT_NO_FATAL_FAILURE(RestartStartAndFinish(id, TS_Succeeded));
  EXPECT_TRUE(ReadFileBytes(folder_ / "downloads" / "file.bin") == body) << "byte for byte";
  const std::vector<ReceivedRequest> requests = server.Requests();
  ASSERT_GT(requests.size(), requestsBefore);
  ExpectAsksForTheRest(requests[requestsBefore], kSize / 2);

  // Its end was stored.
  restored = RestartAndFindTheTask(id);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(StatusOf(restored), static_cast<ULONG>(TS_Succeeded));
  restored->Release();
  EXPECT_EQ(server.Requests().size(), requests.size()) << "a finished task asks for nothing after a restart";
}

TEST_F(RestartResumeTest, ABtDownloadStoppedHalfWayResumesAfterARestartAndSeeds) {
  const fs::path source = folder_ / "source" / "pair";
  fs::create_directories(source);
  const std::string body = PatternBytes(3 * 1024 * 1024, 7);
  WriteFileBytes(source / "one.bin", body);
  const fs::path torrent = folder_ / "pair.torrent";
  SeederProcess seeder(torrent, source);
  ASSERT_NO_FATAL_FAILURE(AwaitSeed(seeder, torrent));
  ASSERT_NO_FATAL_FAILURE(StartKernel());

  IBtSeedFileInfo* info = ParseSeed(torrent);
  ASSERT_NE(info, nullptr);
  BSTR seedPath = Text(torrent.string());
  BSTR savePath = Text((folder_ / "downloads").string() + "/");
  BSTR name = Text("pair");
  ULONG positions[] = {0};
  IBtTask* task = nullptr;
  ASSERT_EQ(taskMgr_->CreateBtTask(seedPath, info, savePath, name, positions, 1, nullptr, 0, &task), S_OK);
  for (BSTR text : {seedPath, savePath, name}) library_.freeString(text);
  info->Release();
  ULONGLONG id = 0;
  ITaskBasic* basic = CommitAndStart(task, id);
  ASSERT_NE(basic, nullptr);
  ASSERT_TRUE(library_.PumpUntil([&] { return Received(task) >= body.size() / 4; }, 60000)) << "a part came";
  ASSERT_NO_FATAL_FAILURE(StopAndWait(basic));
  const ULONGLONG stoppedAt = Received(task);
  ASSERT_LT(stoppedAt, body.size()) << "stopped before the end";
  basic->Release();
  task->Release();

  ASSERT_NO_FATAL_FAILURE(RestartStartAndFinish(id, TS_Seeding));
  EXPECT_TRUE(ReadFileBytes(folder_ / "downloads" / "pair" / "one.bin") == body) << "byte for byte";
}

}  // namespace
}  // namespace tessary::test
