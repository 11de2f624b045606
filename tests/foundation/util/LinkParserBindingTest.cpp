// The kernel's binding of SDK/Morvale.dll, and the Bt task files found
// through it. Each case runs in its own process, so the binders start unbound.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "foundation/util/TaskTempFiles.h"
#include "foundation/util/TextConversion.h"
#include "tests/sdk/linkparser/TorrentBytes.h"
#include "tests/support/TestEnvironment.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test::Dict;
using test::FileEntry;
using test::InfoDict;
using test::Int;
using test::List;
using test::Str;

// Covers the late binding of the link parser library and the search for a Bt task's files that
// depends on it. The first parse call made with an absolute path tries to bind, and its outcome
// holds for the rest of the process, so the path must be set before that call. The fixture writes
// a torrent, reads back its info hash through the library, and the tests use that hash to name the
// task files CollectBtTaskFiles should find. The hash in this link counts from 00 to 13 hex, so
// byte i of the parsed hash must equal i.
constexpr char kMagnet[] = "magnet:?xt=urn:btih:000102030405060708090A0B0C0D0E0F10111213";
constexpr char kEd2k[] = "ed2k://|file|a.iso|1024|31D6CFE0D16AE931B73C59D7E0C089C0|/";

// Joined without a separator, so the module directory has to end in one.
std::u16string LibraryPath() { return GetModuleDirectory() + u"SDK/Morvale.dll"; }

std::u16string Wide(const fs::path& path) { return Utf8ToWideString(path.string()); }

TEST(LinkParserBindingTest, UnboundUntilAnAbsolutePathIsSet) {
  QZMagnetURLInfo* magnet = nullptr;
  EXPECT_EQ(ParseMagnetUrl(kMagnet, &magnet), kLinkParserUnbound);
  // Releasing a null record is accepted even while nothing is bound.
  EXPECT_EQ(ReleaseMagnetUrlInfo(magnet), 0);
  SetMorvaleLibraryPath(u"SDK/Morvale.dll");  // relative: never looked up by search path
  QZEd2kLinkInfo* ed2k = nullptr;
  EXPECT_EQ(ParseEd2kLink(kEd2k, &ed2k), kLinkParserUnbound);

  // Neither an empty nor a relative path latches the failure.
  SetMorvaleLibraryPath(LibraryPath());
  EXPECT_EQ(GetMorvaleLibraryPath(), LibraryPath());
  ASSERT_EQ(ParseMagnetUrl(kMagnet, &magnet), 0);
  // The kernel reads the info hash at byte 4 of the record.
  const auto* bytes = reinterpret_cast<const uint8_t*>(magnet);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bytes[4 + i], i);
  EXPECT_EQ(ReleaseMagnetUrlInfo(magnet), 0);

  ASSERT_EQ(ParseEd2kLink(kEd2k, &ed2k), 0);
  EXPECT_EQ(std::u16string(ed2k->fileName), u"a.iso");
  uint64_t size = 0;
  // Copied by offset with memcpy, which works whether or not the field is aligned in the record.
  std::memcpy(&size, reinterpret_cast<const uint8_t*>(ed2k) + offsetof(QZEd2kLinkInfo, fileSize),
              sizeof(size));
  EXPECT_EQ(size, 1024u);
  EXPECT_EQ(ReleaseEd2kLinkInfo(ed2k), 0);
}

TEST(LinkParserBindingTest, AMissingLibraryStaysUnbound) {
  // An absolute path counts as a real attempt, unlike the relative one in the test above. Its
  // failure sticks, so setting the right path afterwards changes nothing.
  SetMorvaleLibraryPath(Wide(test::MakeTempDir("nolib") / "Morvale.dll"));
  QZTorrentFileInfo* torrent = nullptr;
  EXPECT_EQ(ParseTorrentFile("/x.torrent", &torrent), kLinkParserUnbound);
  SetMorvaleLibraryPath(LibraryPath());
  EXPECT_EQ(ParseTorrentFile("/x.torrent", &torrent), kLinkParserUnbound)
      << "bound once per process, as the kernel binds it";
  ReleaseTorrentFileInfo(torrent);  // skipped while unbound
}

// Folder layout: seed.torrent lies in dir_, and the content belongs two levels down in
// dir_/save/Album. That depth leaves room for decoys above the save folder that are still inside
// the test's own folder.
class CollectBtTaskFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    SetMorvaleLibraryPath(LibraryPath());
    dir_ = test::MakeTempDir("bt");
    save_ = dir_ / "save" / "Album";
    fs::create_directories(save_);
  }

  // Writes the torrent and answers its info hash as 40 upper-case digits.
  std::string WriteTorrent(const std::vector<std::string>& files, uint64_t total_size) {
    const std::string info = InfoDict({{"files", List(files)}, {"name", Str("Album")}}, total_size);
    // The temporary stream closes at the end of this statement, so the whole torrent is on disk
    // before it is parsed.
    std::ofstream(dir_ / "seed.torrent", std::ios::binary) << Dict({{"info", info}});
    QZTorrentFileInfo* torrent = nullptr;
    EXPECT_EQ(ParseTorrentFile((dir_ / "seed.torrent").c_str(), &torrent), 0);
    std::string hex;
    for (uint8_t b : torrent->infoHash) {
      static const char kDigits[] = "0123456789ABCDEF";
      // High half first, so the byte 0x1F gives "1F". The digits are copied into hex before the
      // record that holds the hash is released.
      hex += kDigits[b >> 4];
      hex += kDigits[b & 15];
    }
    ReleaseTorrentFileInfo(torrent);
    return hex;
  }

  void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }

  HRESULT Collect(std::vector<std::u16string>& data, std::vector<std::u16string>& task) {
    // The save folder is passed with its final separator, which save_ itself lacks.
    return CollectBtTaskFiles(Wide(save_) + u"/", Wide(dir_ / "seed.torrent"), data, task);
  }

  fs::path dir_;
  fs::path save_;
};

TEST_F(CollectBtTaskFilesTest, PrefersPartialFilesAndFindsTaskFiles) {
  // The total is the sum of the entry lengths, 1 + 2 + 3 = 6.
  const std::string hex =
      WriteTorrent({FileEntry({"a.txt"}, 1), FileEntry({"sub", "b.txt"}, 2),
                    FileEntry({"missing.txt"}, 3)},
                   6);
  // a.txt exists both finished and partial, b.txt only finished, and missing.txt not at all. The
  // result holds the partial file for the first, the finished one for the second and nothing for
  // the third, in the torrent's order.
  Touch(save_ / "a.txt");
  Touch(save_ / "a.txt.bt.qznq");
  Touch(save_ / "sub" / "b.txt");
  // The configuration is looked for beside the seed torrent, and the torrent named by its hash in
  // the save folder.
  Touch(dir_ / (hex + ".qzbt.cfg"));
  Touch(save_ / (hex + ".torrent"));
  std::vector<std::u16string> data, task;
  ASSERT_EQ(Collect(data, task), S_OK);
  EXPECT_EQ(data, (std::vector<std::u16string>{Wide(save_ / "a.txt.bt.qznq"),
                                               Wide(save_ / "sub" / "b.txt")}));
  EXPECT_EQ(task, (std::vector<std::u16string>{Wide(dir_ / (hex + ".qzbt.cfg")),
                                               Wide(save_ / (hex + ".torrent"))}));
  std::ofstream(dir_ / "seed.torrent") << "not a torrent";
  EXPECT_EQ(Collect(data, task), E_FAIL);
}

// Guards the destroy path, which deletes these files: no torrent path may
// name a file outside the save folder, whatever decoys lie there.
TEST_F(CollectBtTaskFilesTest, TraversalTableNothingEscapes) {
  struct Case {
    const char* label;
    std::vector<std::string> path;
    fs::path inside;  // where the entry lands below the save folder
  };
  // Parent components are dropped, not resolved, so "sub", "..", "..", "escape.txt" becomes
  // sub/escape.txt. Separators inside a component turn into '_', and so does a component made only
  // of other dots.
  const std::vector<Case> cases = {
      {"parent components", {"..", "..", "escape.txt"}, "escape.txt"},
      {"parent inside", {"sub", "..", "..", "escape.txt"}, "sub/escape.txt"},
      {"absolute component", {"/", "tmp", "escape.txt"}, "_/tmp/escape.txt"},
      {"backslash parents", {"..\\..\\escape.txt"}, ".._.._escape.txt"},
      {"dot-only folder", {"...", "x"}, "_/x"},
      {"dot-only name", {"sub", "..."}, "sub/_"},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    files.push_back(FileEntry(c.path, 1));
    // A file is put at each expected place because absent entries are left out of the result, and
    // the count below relies on one hit for each case.
    Touch(save_ / c.inside);
  }
  WriteTorrent(files, files.size());
  // Decoys where an unchecked join would land.
  Touch(dir_ / "escape.txt");
  // From save/Album, two parent steps lead to the decoy in dir_, and "sub" with two parent steps
  // leads to this one in save.
  Touch(dir_ / "save" / "escape.txt");
  std::vector<std::u16string> data, task;
  ASSERT_EQ(Collect(data, task), S_OK);
  EXPECT_EQ(data.size(), cases.size());
  // The final slash keeps a sibling folder whose name merely begins with "Album" from matching.
  const std::string root = save_.string() + "/";
  for (const std::u16string& file : data) {
    const std::string path = WideToUtf8String(file);
    SCOPED_TRACE(path);
    EXPECT_EQ(path.rfind(root, 0), 0u);
    // A path such as Album/../x would pass the plain prefix check, so the prefix is compared again
    // after parent steps and links are resolved.
    EXPECT_EQ(fs::weakly_canonical(path).string().rfind(fs::weakly_canonical(save_).string(), 0),
              0u);
  }
}

}  // namespace
}  // namespace tessary
