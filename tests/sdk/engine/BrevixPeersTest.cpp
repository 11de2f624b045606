// The engine's BitTorrent against peers nobody here wrote, on loopback only:
// aria2 seeds what the engine fetches and fetches what the engine seeds, and
// a loopback tracker introduces them.

#include <chrono>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/sdk/engine/TorrentTest.h"

namespace tessary::test {
namespace {

class BrevixPeersTest : public TorrentTest {
 protected:
  void SetUp() override {
    if (!Aria2::Installed()) GTEST_SKIP() << "aria2 is missing: bash scripts/deps installs it";
    TorrentTest::SetUp();
  }

  std::string Magnet() const {
    std::ostringstream hex;
    hex << torrent_->info_hashes().v1;
    return "magnet:?xt=urn:btih:" + hex.str() + "&dn=album&tr=" + tracker_.AnnounceUrl();
  }
};

TEST_F(BrevixPeersTest, MagnetTakesTheMetadataAria2Sends) {
  Aria2 seed(Aria2::SeedArguments(seedFile_, folder_ / "src"));
  const fs::path target = folder_ / "magnet" / "album.torrent";
  fs::create_directories(target.parent_path());
  uint32_t task = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateMagnetTask)(Wide(Magnet()).c_str(), Wide(target.string()).c_str(), &task),
            0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_TRUE(WaitFor([&] { return Finished(task); }));
  ASSERT_EQ(Info(task).state, kEngineStateFinished);

  const std::string bytes = ReadFileBytes(target);
  EXPECT_EQ(uint64_t{Info(task).fileSize}, bytes.size());
  lt::error_code error;
  lt::torrent_info fetched(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), error,
                           lt::from_span);
  ASSERT_FALSE(error) << error.message();
  const auto sent = torrent_->info_section();
  const auto written = fetched.info_section();
  EXPECT_EQ(std::string(written.data(), static_cast<size_t>(written.size())),
            std::string(sent.data(), static_cast<size_t>(sent.size())))
      << "the info dictionary byte for byte as the seed has it";
}

TEST_F(BrevixPeersTest, SeedsFilesThatWereOnDiskBeforeToAria2) {
  // Complete under their final names, as an import or the user's own files leave them.
  const fs::path folder = folder_ / "mine";
  fs::copy(folder_ / "src" / "album", folder, fs::copy_options::recursive);
  // As the kernel does: a task over them ends at once, seeding takes over.
  const uint32_t task = CreateBt(folder, std::string(sources_.size(), '1'));
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_TRUE(WaitFor([&] { return Finished(task); }));
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_BTStartUpload)(Wide(seedFile_.string()).c_str(), Wide(folder.string()).c_str()),
            0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(task), 0);
  Aria2 leecher(Aria2::LeechArguments(seedFile_, folder_ / "leech"));
  ASSERT_TRUE(WaitFor([&] { return leecher.Ended(); })) << "aria2 got nothing from the engine";
  EXPECT_EQ(leecher.ExitCode(), 0);
  for (const auto& [name, bytes] : sources_) {
    EXPECT_EQ(ReadFileBytes(folder_ / "leech" / "album" / name), bytes) << name;
  }
}

TEST_F(BrevixPeersTest, AWiderSelectionDownloadsWhatIsMissingAndKeepsWhatIsThere) {
  Aria2 seed(Aria2::SeedArguments(seedFile_, folder_ / "src"));
  const fs::path download = folder_ / "download";
  const std::string everything(sources_.size(), '1');
  auto expectAll = [&](uint32_t task) {
    ASSERT_TRUE(WaitFor([&] { return Finished(task); }));
    ASSERT_EQ(Info(task).state, kEngineStateFinished);
    EXPECT_EQ(uint64_t{Info(task).received}, uint64_t{Info(task).fileSize});
    for (const auto& [name, bytes] : sources_) EXPECT_EQ(ReadFileBytes(download / name), bytes) << name;
  };
  // As the kernel widens a selection: the task goes, one with the new selection comes.
  uint32_t task = CreateBt(download, SelectionWithoutB());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_TRUE(WaitFor([&] { return Finished(task); }));
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(task), 0);
  task = CreateBt(download, everything);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  expectAll(task);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(task), 0);

}

TEST_F(BrevixPeersTest, CompletionIsReportedOnceTheFilesAreInPlace) {
  Aria2 seed(Aria2::SeedArguments(seedFile_, folder_ / "src"));
  const fs::path download = folder_ / "download";
  const uint32_t task = CreateBt(download, SelectionWithoutB());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  auto inPlace = [&] { return fs::exists(download / "a.bin") && fs::exists(download / "c.bin"); };
  std::optional<std::chrono::steady_clock::time_point> placed;
  bool placedWhenFinished = false;
  ASSERT_TRUE(WaitFor([&] {
    // Where the files are is looked at before the task, so it is never later.
    if (!placed && inPlace()) placed = std::chrono::steady_clock::now();
    if (!Finished(task)) return false;
    // They may have been placed between the two looks.
    placedWhenFinished = inPlace();
    if (!placed && placedWhenFinished) placed = std::chrono::steady_clock::now();
    return true;
  }, 60, std::chrono::milliseconds(1)));
  ASSERT_TRUE(placedWhenFinished) << "finished before its files were in place";
  const auto late = std::chrono::steady_clock::now() - *placed;
  EXPECT_LT(late, std::chrono::milliseconds(150))
      << std::chrono::duration_cast<std::chrono::milliseconds>(late).count() << " ms after the files were in place";
  EXPECT_EQ(uint64_t{Info(task).received}, SelectedSize());
}

}  // namespace
}  // namespace tessary::test
