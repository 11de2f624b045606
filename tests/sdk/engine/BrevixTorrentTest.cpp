// The engine stand-in moving BitTorrent for real, on loopback only: a
// session of the test's own seeds a torrent it made of its own files, the
// engine downloads a selection of them through its entries, seeds them on,
// resumes from what it left on disk, and fetches a magnet link's metadata.
// These tests never call the control entry: that would script the engine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/sdk/engine/LoopbackHttpServer.h"
#include "tests/sdk/engine/TorrentTest.h"

namespace tessary::test {
namespace {

using BrevixTorrentTest = TorrentTest;

TEST_F(BrevixTorrentTest, DownloadsTheSelectedFilesFromALocalSeedThenSeedsThem) {
  auto seed = std::make_unique<LocalTorrentPeer>();
  seed->Seed(torrent_, folder_ / "src");
  const fs::path download = folder_ / "download";
  const uint32_t task = CreateBt(download, SelectionWithoutB());
  ASSERT_NE(task, 0u);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  AddPeer(task, seed->Port());
  ASSERT_TRUE(WaitFor([&] { return Finished(task); }));
  ASSERT_EQ(Info(task).state, kEngineStateFinished);
  EXPECT_EQ(uint64_t{Info(task).fileSize}, SelectedSize()) << "the size of the selected files alone";
  EXPECT_EQ(uint64_t{Info(task).received}, SelectedSize());

  for (const QZBTSubFileInfo& file : SubFiles(task)) {
    const std::string name = file.relativePath + std::string(file.fileName);
    const bool selected = name != "sub/b.bin";
    EXPECT_EQ(uint32_t{file.status}, selected ? kBtSubFileComplete : kBtSubFileSkipped) << name;
    EXPECT_EQ(uint64_t{file.fileSize}, sources_.at(name).size()) << name;
    if (selected) {
      const fs::path path = PlayPath(task, static_cast<int>(file.fileIndex));
      EXPECT_EQ(ReadFileBytes(path), sources_.at(name)) << path;
      EXPECT_FALSE(fs::exists(path.string() + ".bt.qznq")) << "a complete file keeps no temporary name";
    } else {
      EXPECT_FALSE(fs::exists(PlayPath(task, static_cast<int>(file.fileIndex)))) << "an unselected file is not made";
    }
  }

  // As the kernel does at the end of a download: seeding first, then the
  // download task goes. The engine then is the only source left.
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_BTStartUpload)(Wide(seedFile_.string()).c_str(), Wide(download.string()).c_str()),
            0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(task), 0);
  seed.reset();
  LocalTorrentPeer leecher;
  std::vector<lt::download_priority_t> priorities(static_cast<size_t>(torrent_->num_files()), lt::default_priority);
  priorities[static_cast<size_t>(IndexOf("sub/b.bin"))] = lt::dont_download;
  leecher.Download(torrent_, folder_ / "leech", priorities, enginePort_);
  ASSERT_TRUE(WaitFor([&] {
    std::vector<int64_t> progress = leecher.handle().file_progress();
    return progress[static_cast<size_t>(IndexOf("a.bin"))] == 300000 &&
           progress[static_cast<size_t>(IndexOf("c.bin"))] == 150000;
  })) << "nothing came from the engine's seeding";
  leecher.handle().flush_cache();
  ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(folder_ / "leech" / "album" / "c.bin") == sources_.at("c.bin"); }));
  EXPECT_EQ(ReadFileBytes(folder_ / "leech" / "album" / "a.bin"), sources_.at("a.bin"));
  QZGlobalStat stat{};
  stat.cbSize = sizeof(stat);
  ASSERT_TRUE(WaitFor([&] {
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_QueryGlobalStat)(&stat), 0);
    return uint64_t{stat.totalUploaded} >= SelectedSize();
  })) << uint64_t{stat.totalUploaded};
  EXPECT_GE(uint64_t{stat.totalDownloaded}, SelectedSize());

  const auto& hash = torrent_->info_hashes().v1;
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_BTStopUpload)(reinterpret_cast<const uint8_t*>(hash.data()), 20), 0);
  EXPECT_NE(BREVIX_ENTRY(engine_, QZ_BTStopUpload)(reinterpret_cast<const uint8_t*>(hash.data()), 20), 0)
      << "seeding already stopped";
}

TEST_F(BrevixTorrentTest, ResumesFromWhatAStoppedDownloadLeftOnDisk) {
  // Slow enough to stop in the middle.
  LocalTorrentPeer seed(128 * 1024);
  seed.Seed(torrent_, folder_ / "src");
  const fs::path download = folder_ / "download";
  uint32_t task = CreateBt(download, SelectionWithoutB());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  AddPeer(task, seed.Port());
  ASSERT_TRUE(WaitFor([&] { return uint64_t{Info(task).received} >= 4 * kPieceSize; }));
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StopTask)(task), 0);
  EXPECT_EQ(Info(task).state, kEngineStateStopped);
  const uint64_t before = uint64_t{Info(task).received};
  ASSERT_LT(before, SelectedSize()) << "the download ended before it could be stopped";

  // A new instance knows nothing of the old one but the files it left.
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_UnInit)(), 0);
  Init();
  task = CreateBt(download, SelectionWithoutB());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_TRUE(WaitFor([&] { return uint64_t{Info(task).received} >= before - 2 * kPieceSize; }))
      << "the bytes on disk were not taken up again: " << uint64_t{Info(task).received} << " of " << before;
  AddPeer(task, seed.Port());
  ASSERT_TRUE(WaitFor([&] { return Finished(task); }));
  for (const char* name : {"a.bin", "c.bin"}) {
    EXPECT_EQ(ReadFileBytes(PlayPath(task, IndexOf(name))), sources_.at(name)) << name;
  }
}

// An engine that only downloads over HTTP must open no BitTorrent port.
TEST_F(BrevixTorrentTest, TheSessionOpensForTheFirstBtTaskOnly) {
  QZGlobalStat stat{};
  stat.cbSize = sizeof(stat);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryGlobalStat)(&stat), 0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_SetDownloadSpeedLimit)(100), 0);
  // libtorrent binds on its own thread a little after the session is made,
  // so absence is watched for a while.
  EXPECT_FALSE(WaitFor([&] { return Listening(enginePort_); }, 2)) << "open after QZ_Init";
  ASSERT_NE(CreateBt(folder_ / "download", SelectionWithoutB()), 0u);
  EXPECT_TRUE(WaitFor([&] { return Listening(enginePort_); }));
}

// With a budget of their own each, HTTP and BitTorrent together take twice
// the engine-wide limit. Measured when the first of the two ends: what both
// received by then, against what the limit allows in that time.
TEST_F(BrevixTorrentTest, HttpAndBitTorrentShareOneDownloadLimit) {
  constexpr double kLimitBytesPerSecond = 128 * 1024;
  LoopbackHttpServer server;
  ASSERT_NE(server.port(), 0);
  const std::string body = PatternBytes(600000);
  server.Put("/file.bin", Resource{.body = body});
  LocalTorrentPeer seed;
  seed.Seed(torrent_, folder_ / "src");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_SetDownloadSpeedLimit)(128), 0);
  const uint32_t bt = CreateBt(folder_ / "download", SelectionWithoutB());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(bt), 0);
  AddPeer(bt, seed.Port());
  ASSERT_TRUE(WaitFor([&] { return uint64_t{Info(bt).received} > 0; }));
  uint32_t http = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateP2spTask)(Wide(server.Url("/file.bin")).c_str(), u"", u"",
                                                     Wide(folder_.string()).c_str(), u"file.bin", &http),
            0);
  const uint64_t btBefore = uint64_t{Info(bt).received};
  // At the limit BitTorrent's selection takes over three seconds; a peer
  // the limit passes over (one on the local network) is done at once.
  ASSERT_LT(btBefore, SelectedSize() / 2) << "BitTorrent outran the limit before HTTP began";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(http), 0);
  // Until the first of the two ends, both download.
  ASSERT_TRUE(WaitFor([&] { return Finished(http) || Finished(bt); }));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.0) << "a download outran the limit";
  const uint64_t overHttp = uint64_t{Info(http).received};
  const uint64_t overBt = uint64_t{Info(bt).received} - btBefore;
  // Slack: libtorrent counts BitTorrent's bytes about once a second, so HTTP
  // may take a second's worth before they are drawn, and its own limiter lets
  // a fifth or so more through. Two budgets take about twice the limit.
  EXPECT_LE(static_cast<double>(overHttp + overBt), kLimitBytesPerSecond * (1.4 * seconds + 1))
      << overHttp << " bytes over HTTP and " << overBt << " over BitTorrent in " << seconds << " s";
  ASSERT_TRUE(WaitFor([&] { return Finished(http) && Finished(bt); }));
  EXPECT_EQ(ReadFileBytes(folder_ / "file.bin"), body);
}

TEST_F(BrevixTorrentTest, AFileThatCannotTakeItsNameFailsTheTask) {
  LocalTorrentPeer seed;
  seed.Seed(torrent_, folder_ / "src");
  // A folder that is not empty holds c.bin's name: the finished file cannot go there.
  const fs::path download = folder_ / "download";
  WriteFileBytes(download / "c.bin" / "keep", "in the way");
  const uint32_t task = CreateBt(download, SelectionWithoutB());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  AddPeer(task, seed.Port());
  ASSERT_TRUE(WaitFor([&] { return Info(task).state == kEngineStateFailed; }));
  EXPECT_EQ(uint32_t{Info(task).errorCode}, static_cast<uint32_t>(kBrevixErrorFile));
}

// The task's files are opened by name below its folder: a link planted on
// the way to one, before the task is made or before it starts, is refused
// and never followed.
TEST_F(BrevixTorrentTest, ALinkWhereATaskFileWouldBeOpenedIsRefused) {
  LocalTorrentPeer seed;
  seed.Seed(torrent_, folder_ / "src");
  const fs::path decoy = folder_ / "decoy";
  std::ostringstream hex;
  hex << torrent_->info_hashes().v1;
  struct Case {
    const char* label;
    bool beforeCreate;
    std::string planted;  // a link to the decoy folder
    int created;          // what the create answers
    uint32_t failure;     // the task's error once started
  } cases[] = {
      {"data file before the add", true, "a.bin.bt.qznq", kBrevixErrorFile, 0},
      {"folder before the start", false, "sub", 0, kEngineErrorFileNotCreated},
      {"libtorrent's parts file before the start", false, "." + hex.str() + ".parts", 0, kBrevixErrorFile},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFileBytes(decoy / "victim", "decoy");
    const fs::path download = folder_ / ("download" + std::to_string(++row));
    fs::create_directories(download);
    if (c.beforeCreate) fs::create_symlink(decoy, download / c.planted);
    uint32_t task = 0;
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateBTTask)(Wide(seedFile_.string()).c_str(),
                                                     Wide(download.string()).c_str(), "111", &task),
              c.created);
    if (c.created == 0) {
      if (!c.beforeCreate) fs::create_symlink(decoy, download / c.planted);
      ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
      AddPeer(task, seed.Port());
      ASSERT_TRUE(WaitFor([&] { return Info(task).state == kEngineStateFailed; }));
      EXPECT_EQ(uint32_t{Info(task).errorCode}, c.failure);
      EXPECT_EQ(uint64_t{Info(task).received}, 0u);
      EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(task), 0);
    }
    EXPECT_EQ(ReadFileBytes(decoy / "victim"), "decoy");
    EXPECT_EQ(std::distance(fs::directory_iterator(decoy), fs::directory_iterator()), 1) << "nothing new in the decoy";
  }
}

// A link entry of a torrent holds no data: it is never made, as a link or
// otherwise, and the task ends as if it were not there.
TEST_F(BrevixTorrentTest, ALinkEntryIsNeverMadeAndDoesNotFailTheTask) {
  const fs::path root = folder_ / "linked" / "album";
  WriteFileBytes(root / "a.bin", sources_.at("a.bin"));
  fs::create_symlink("a.bin", root / "link.bin");
  const fs::path seedFile = folder_ / "config" / "linked.torrent";
  auto torrent = MakeTorrent(root, kPieceSize, seedFile, "", lt::create_torrent::symlinks);
  ASSERT_EQ(torrent->num_files(), 2);
  LocalTorrentPeer seed;
  seed.Seed(torrent, root.parent_path());
  const fs::path download = folder_ / "download";
  uint32_t task = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateBTTask)(Wide(seedFile.string()).c_str(), Wide(download.string()).c_str(),
                                                   "11", &task),
            0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  AddPeer(task, seed.Port());
  ASSERT_TRUE(WaitFor([&] { return Finished(task); }));
  EXPECT_EQ(Info(task).state, kEngineStateFinished);
  EXPECT_TRUE(ReadFileBytes(download / "a.bin") == sources_.at("a.bin"));
  EXPECT_FALSE(fs::is_symlink(download / "link.bin"));
}

TEST_F(BrevixTorrentTest, ScriptingStopsTheRealTransfersAndLeavesTheirTasksAsTheyWere) {
  LocalTorrentPeer seed(64 * 1024);
  seed.Seed(torrent_, folder_ / "src");
  const uint32_t task = CreateBt(folder_ / "download", SelectionWithoutB());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  AddPeer(task, seed.Port());
  ASSERT_TRUE(WaitFor([&] { return uint64_t{Info(task).received} > 0; }));
  ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
  const uint64_t received = uint64_t{Info(task).received};
  EXPECT_EQ(Info(task).state, kEngineStateDownloading);
  // Still answered after the session is gone, and still the same after
  // more than one of the session's 100 ms polls, with the seed still there.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(uint64_t{Info(task).received}, received);
  EXPECT_EQ(SubFiles(task).size(), static_cast<size_t>(torrent_->num_files()));
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_StopTask)(task), 0);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(task), 0);
}

TEST_F(BrevixTorrentTest, MagnetFetchesTheTorrentFromALocalSeed) {
  LocalTorrentPeer seed;
  seed.Seed(torrent_, folder_ / "src");
  std::ostringstream hexText;
  hexText << torrent_->info_hashes().v1;
  const std::string hex = hexText.str();
  const std::string link = "magnet:?xt=urn:btih:" + hex + "&dn=album&x.pe=127.0.0.1:" + std::to_string(seed.Port());
  const fs::path target = folder_ / "magnet" / (hex + ".torrent");
  fs::create_directories(target.parent_path());
  // A link planted where the torrent is written first is replaced, not followed.
  const fs::path decoy = folder_ / "decoy";
  WriteFileBytes(decoy, "decoy");
  fs::create_symlink(decoy, target.string() + ".part");
  uint32_t task = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateMagnetTask)(Wide(link).c_str(), Wide(target.string()).c_str(), &task), 0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_TRUE(WaitFor([&] { return Finished(task); }));
  EXPECT_EQ(uint64_t{Info(task).fileSize}, fs::file_size(target));

  const std::string bytes = ReadFileBytes(target);
  lt::error_code error;
  lt::torrent_info fetched(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), error,
                           lt::from_span);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(fetched.info_hashes().v1, torrent_->info_hashes().v1) << "the info dictionary is the seed's, unchanged";
  EXPECT_EQ(fetched.num_files(), torrent_->num_files());
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1)
      << "only the torrent: no data is fetched with it";
  EXPECT_EQ(ReadFileBytes(decoy), "decoy");
}

}  // namespace
}  // namespace tessary::test
