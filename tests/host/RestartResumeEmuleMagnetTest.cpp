// The restart of a user's eMule and magnet downloads, with a host's means
// only (the public headers, libtessary.so loaded by path). The engine has no
// eMule network and makes that content up at its own pace; a magnet link
// finds its torrent on loopback once a peer has it.

#include <gtest/gtest.h>

#include <algorithm>

#include "examples/native_client/LocalHttpServer.h"
#include "sdk/engine/SimulatedContent.h"
#include "sdk/engine/TempFiles.h"
#include "tessary/IEmuleTask.h"
#include "tessary/IMagnetTask.h"
#include "tests/host/RestartFixture.h"
#include "tests/sdk/engine/LoopbackHttpServer.h"

namespace tessary::test {
namespace {

using RestartResumeEmuleMagnetTest = RestartFixture;

// Large enough that the engine's pace takes several seconds over it.
constexpr uint64_t kEmuleSize = 12 * 1024 * 1024 + 77;

std::string Hex(const BYTE* bytes, size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string Narrow(const std::u16string& wide) { return std::string(wide.begin(), wide.end()); }

TEST_F(RestartResumeEmuleMagnetTest, AnEmuleDownloadStoppedPartWayResumesAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartKernel());
  const fs::path downloads = folder_ / "downloads";
  BSTR link = Text("ed2k://|file|movie.bin|" + std::to_string(kEmuleSize) + "|0123456789ABCDEF0123456789ABCDEF|/");
  BSTR folder = Text(downloads.string());
  BSTR name = Text("movie.bin");
  BSTR none = Text("");
  IEmuleTask* task = nullptr;
  ASSERT_EQ(taskMgr_->CreateEmuleTask(link, none, folder, name, none, &task), S_OK);
  for (BSTR text : {link, folder, name, none}) library_.freeString(text);
  ULONGLONG id = 0;
  ITaskBasic* basic = CommitAndStart(task, id);
  ASSERT_NE(basic, nullptr);
  ASSERT_TRUE(library_.PumpUntil([&] { return Received(task) >= kEmuleSize / 3; }, 60000)) << "a part came";
  ASSERT_NO_FATAL_FAILURE(StopAndWait(basic));
  basic->Release();
  task->Release();
  const fs::path data = downloads / ("movie.bin" + std::string(brevix::kEmuleDataSuffix));
  ASSERT_TRUE(fs::exists(data));
  const uint64_t onDisk = fs::file_size(data);
  ASSERT_GE(onDisk, kEmuleSize / 3);
  ASSERT_LT(onDisk, kEmuleSize) << "stopped before the end";

  // From the start's answer on, the data file is continued, never begun
  // again, and the task's figure starts from what the first run stored.
  uint64_t leastReceived = UINT64_MAX;
  uint64_t leastOnDisk = UINT64_MAX;
  ASSERT_NO_FATAL_FAILURE(RestartStartAndFinish(id, TS_Succeeded, [&](ITask* restored) {
    leastReceived = std::min<uint64_t>(leastReceived, Received(restored));
    std::error_code missing;
    const uint64_t size = fs::file_size(data, missing);
    if (!missing) leastOnDisk = std::min(leastOnDisk, size);
  }));
  EXPECT_GE(leastReceived, onDisk) << "the restored task lost its figure";
  EXPECT_GE(leastOnDisk, onDisk) << "the data file was begun again";

  const std::string bytes = ReadFileBytes(downloads / "movie.bin");
  ASSERT_EQ(bytes.size(), kEmuleSize);
  size_t wrong = 0;
  while (wrong < bytes.size() && static_cast<uint8_t>(bytes[wrong]) == brevix::ContentByte(wrong)) ++wrong;
  EXPECT_EQ(wrong, bytes.size()) << "the first byte that is not the engine's content";
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(RestartResumeEmuleMagnetTest, AMagnetLinkStartedWithoutPeersFetchesItsTorrentAfterARestart) {
  const fs::path source = folder_ / "source" / "album";
  WriteFileBytes(source / "one.bin", PatternBytes(512 * 1024, 3));
  WriteFileBytes(source / "two.bin", PatternBytes(300 * 1000, 5));
  // A first run of the seeder tells the info hash, and ends before the link
  // is started: no peer has the metadata then.
  const fs::path learned = folder_ / "learned.torrent";
  {
    SeederProcess seeder(learned, source);
    ASSERT_NO_FATAL_FAILURE(AwaitSeed(seeder, learned));
  }
  ASSERT_NO_FATAL_FAILURE(StartKernel());
  IBtSeedFileInfo* info = ParseSeed(learned);
  ASSERT_NE(info, nullptr);
  BYTE hash[20] = {};
  ASSERT_EQ(info->GetInfoId(hash), S_OK);
  info->Release();
  // The link's tracker is the test's own, answering the seed once it runs.
  example::LocalHttpServer tracker(folder_ / "no-such-file");
  ASSERT_FALSE(tracker.AnnounceUrl().empty());
  BSTR link = Text("magnet:?xt=urn:btih:" + Hex(hash, sizeof(hash)) + "&dn=album&tr=" + tracker.AnnounceUrl());
  BSTR folder = Text((folder_ / "downloads").string());
  IMagnetTask* task = nullptr;
  ITaskMgr3* taskMgr3 = nullptr;
  ASSERT_EQ(taskMgr_->QueryInterface(IID_ITaskMgr3, reinterpret_cast<void**>(&taskMgr3)), S_OK);
  ASSERT_EQ(taskMgr3->CreateMagnetTask(link, folder, &task), S_OK);
  taskMgr3->Release();
  for (BSTR text : {link, folder}) library_.freeString(text);
  ULONGLONG id = 0;
  ITaskBasic* basic = CommitAndStart(task, id);
  ASSERT_NE(basic, nullptr);
  ASSERT_NO_FATAL_FAILURE(StopAndWait(basic));
  EXPECT_EQ(StatusOf(basic), static_cast<ULONG>(TS_Stopped));
  EXPECT_TRUE(fs::is_empty(folder_ / "downloads")) << "no torrent came before the restart";
  basic->Release();
  task->Release();

  ITaskBasic* restored = RestartAndFindTheTask(id);
  ASSERT_NE(restored, nullptr);
  const fs::path seeded = folder_ / "seeded.torrent";
  SeederProcess seeder(seeded, source);
  ASSERT_NO_FATAL_FAILURE(AwaitSeed(seeder, seeded));
  const uint16_t seedPort = seeder.Port();
  ASSERT_NE(seedPort, 0u);
  tracker.Track(seedPort);
  ASSERT_NO_FATAL_FAILURE(StartRestoredAndFinish(restored, TS_Succeeded));

  // The finished task's torrent is SavePath + Name.
  ITask* main = nullptr;
  ASSERT_EQ(restored->GetTask(&main), S_OK);
  restored->Release();
  BSTR savePath = nullptr;
  BSTR name = nullptr;
  EXPECT_EQ(main->GetSavePath(&savePath), S_OK);
  EXPECT_EQ(main->GetName(&name), S_OK);
  main->Release();
  ASSERT_TRUE(savePath != nullptr && name != nullptr);
  const fs::path target = Narrow(savePath) + Narrow(name);
  library_.freeString(savePath);
  library_.freeString(name);
  ASSERT_TRUE(fs::exists(target)) << target;
  // Its info section hashes to the link's info hash: the seed's, byte for byte.
  IBtSeedFileInfo* fetched = ParseSeed(target);
  ASSERT_NE(fetched, nullptr);
  BYTE fetchedHash[20] = {};
  EXPECT_EQ(fetched->GetInfoId(fetchedHash), S_OK);
  fetched->Release();
  EXPECT_EQ(Hex(fetchedHash, sizeof(fetchedHash)), Hex(hash, sizeof(hash)));
}

}  // namespace
}  // namespace tessary::test
