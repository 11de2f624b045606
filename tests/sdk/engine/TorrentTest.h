/*
 * Sets up a complete loopback swarm for each test: source files with known bytes, a torrent made
 * of them, a tracker and the engine library. SetUp runs in dependency order, since the torrent
 * needs the written files and the tracker's URL, and the library is initialised last, after its
 * environment is set. The helpers wrap the library's calls, check their results and copy returned
 * lists and texts before handing the memory back. Tests compare what the engine delivers with the
 * bytes kept in sources_.
 */
#pragma once

// The fixture of the engine's BitTorrent tests: the library loaded and never
// scripted, its session on a free loopback port with discovery off, a folder
// of the test's own files and a torrent of them that names a loopback
// tracker.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sdk/engine/BrevixLibrary.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/sdk/engine/ExternalPeers.h"
#include "tests/sdk/engine/LocalTorrentPeer.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {

namespace fs = std::filesystem;

inline constexpr int kPieceSize = 16 * 1024;

inline std::string RandomBytes(size_t size, unsigned seed) {
  // The standard fixes this generator's sequence, so equal seeds give equal bytes on every run.
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

class TorrentTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempDir("brevix-bt");
    enginePort_ = FreeLoopbackPort();
    ASSERT_NE(enginePort_, 0);
    // The 1 replaces a value already in the environment, so a developer's own setting does not
    // leak into the test.
    setenv("TESSARY_BT_LISTEN_INTERFACES", ("127.0.0.1:" + std::to_string(enginePort_)).c_str(), 1);
    setenv("TESSARY_BT_PEER_DISCOVERY", "off", 1);
    // Sizes that are no multiple of the piece: pieces span the files.
    const fs::path album = folder_ / "src" / "album";
    // Together 650000 bytes, which make 39 full pieces of 16384 and a last one of 11024.
    sources_ = {{"a.bin", RandomBytes(300000, 1)}, {"sub/b.bin", RandomBytes(200000, 2)},
                {"c.bin", RandomBytes(150000, 3)}};
    for (const auto& [name, bytes] : sources_) WriteFileBytes(album / name, bytes);
    seedFile_ = folder_ / "config" / "album.torrent";
    ASSERT_FALSE(tracker_.AnnounceUrl().empty()) << "the loopback tracker did not start";
    torrent_ = MakeTorrent(album, kPieceSize, seedFile_, tracker_.AnnounceUrl());
    Init();
  }
  void TearDown() override { EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_UnInit)(), 0); }

  // A failed ASSERT leaves only this function, so a test that calls it again carries on after the
  // failure.
  void Init() {
    QZInitParam block{};
    block.cbSize = sizeof(block);
    block.flags = kEngineChannelAll;
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_Init)("partner", &block), 0);
  }

  // The torrent's index of a source file.
  int IndexOf(const std::string& name) const {
    for (int i = 0; i < torrent_->num_files(); ++i) {
      // Paths in the torrent start with its name, the root folder's. The index follows the
      // torrent's own file order, which need not be that of sources_.
      if (torrent_->files().file_path(lt::file_index_t(i)) == "album/" + name) return i;
    }
    ADD_FAILURE() << name;
    return -1;
  }

  // '1' for every file but b.bin.
  std::string SelectionWithoutB() const {
    std::string selection(static_cast<size_t>(torrent_->num_files()), '1');
    // One character per file, at the file's torrent index: with b.bin at index 2 of three the
    // result is "110".
    selection[static_cast<size_t>(IndexOf("sub/b.bin"))] = '0';
    return selection;
  }

  // Creates the task from the torrent file on disk without starting it; the handle stays 0 unless
  // the library fills it in.
  uint32_t CreateBt(const fs::path& folder, const std::string& selection) {
    uint32_t handle = 0;
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_CreateBTTask)(Wide(seedFile_.string()).c_str(),
                                                     Wide(folder.string()).c_str(), selection.c_str(), &handle),
              0);
    return handle;
  }

  void AddPeer(uint32_t handle, uint16_t port) {
    QZPeerInfo peer{};
    peer.cbSize = sizeof(peer);
    peer.ip = "127.0.0.1";
    peer.tcpPort = port;
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_AddPeer)(handle, kEngineWholeTask, &peer), 0);
  }

  QZTaskInfo Info(uint32_t handle) {
    QZTaskInfo info{};
    info.cbSize = sizeof(info);
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskInfo)(handle, &info), 0);
    return info;
  }

  std::vector<QZBTSubFileInfo> SubFiles(uint32_t handle) {
    QZBTSubFileInfoList* list = nullptr;
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_QueryBTSubFileInfo)(handle, &list), 0);
    if (list == nullptr) return {};
    // The entries are copied out because the library takes the list back on the next call.
    std::vector<QZBTSubFileInfo> files(list->entries, list->entries + list->count);
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreeBTSubFileInfo)(list), 0);
    return files;
  }

  // Where the engine says a file of the task is.
  fs::path PlayPath(uint32_t handle, int index) {
    QZPlayInfo* info = nullptr;
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_QueryPlayInfo)(handle, index, &info), 0);
    if (info == nullptr) return {};
    std::u16string text(info->text);
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreePlayInfo)(info), 0);
    // Each UTF-16 unit becomes one char, which is exact for ASCII paths.
    return fs::path(std::string(text.begin(), text.end()));
  }

  // True for a failed task as well, so a wait on it ends at once instead of running into its
  // timeout; the failure is recorded with the error code.
  bool Finished(uint32_t handle) {
    const uint32_t state = Info(handle).state;
    EXPECT_NE(state, kEngineStateFailed) << "error " << uint32_t{Info(handle).errorCode};
    return state == kEngineStateFinished || state == kEngineStateFailed;
  }

  // The bytes that SelectionWithoutB leaves selected: 300000 + 150000 = 450000.
  uint64_t SelectedSize() const {
    return sources_.at("a.bin").size() + sources_.at("c.bin").size();
  }

  // Declared before the library, so it is destroyed after it and the tracker outlives the engine.
  LoopbackTracker tracker_;
  BrevixLibrary engine_;
  fs::path folder_;
  uint16_t enginePort_ = 0;
  // Path below the album folder, with forward slashes, to the file's expected content.
  std::map<std::string, std::string> sources_;
  fs::path seedFile_;
  std::shared_ptr<lt::torrent_info> torrent_;
};

}  // namespace tessary::test
