// The link parser loaded as the kernel loads it: SDK/Morvale.dll beside the
// test program, fed torrents, magnet links and ed2k links made in the test.

#include <dlfcn.h>
#include <mbedtls/sha1.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/include/Morvale.h"
#include "tests/sdk/linkparser/TorrentBytes.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

std::vector<uint8_t> Sha1(const std::string& bytes) {
  std::vector<uint8_t> digest(20);
  mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                   digest.data());
  return digest;
}

std::u16string U16(const char16_t* text) { return text == nullptr ? u"<null>" : text; }

class MorvaleTest : public testing::Test {
 protected:
  void SetUp() override {
    auto library = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SDK" /
                   "Morvale.dll";
    handle_ = dlopen(library.c_str(), RTLD_NOW);
    ASSERT_NE(handle_, nullptr) << dlerror();
    parse_torrent_ = Bind<QZParseTorrentFileWFunction>(kQZParseTorrentFileWEntry);
    release_torrent_ = Bind<QZReleaseTorrentFileInfoWFunction>(kQZReleaseTorrentFileInfoWEntry);
    parse_magnet_ = Bind<QZParseMagnetURLWFunction>(kQZParseMagnetURLWEntry);
    release_magnet_ = Bind<QZReleaseMagnetURLInfoWFunction>(kQZReleaseMagnetURLInfoWEntry);
    parse_ed2k_ = Bind<QZParseEd2kLinkWFunction>(kQZParseEd2kLinkWEntry);
    release_ed2k_ = Bind<QZReleaseEd2kLinkInfoWFunction>(kQZReleaseEd2kLinkInfoWEntry);
    dir_ = MakeTempDir("torrents");
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }

  template <typename Function>
  Function Bind(const char* name) {
    auto function = reinterpret_cast<Function>(dlsym(handle_, name));
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  // Writes the bytes to a torrent file and parses it.
  int ParseTorrent(const std::string& bytes, QZTorrentFileInfo** info) {
    const auto path = dir_ / ("t" + std::to_string(counter_++) + ".torrent");
    std::ofstream(path, std::ios::binary) << bytes;
    return parse_torrent_(path.c_str(), info);
  }

  void* handle_ = nullptr;
  QZParseTorrentFileWFunction parse_torrent_ = nullptr;
  QZReleaseTorrentFileInfoWFunction release_torrent_ = nullptr;
  QZParseMagnetURLWFunction parse_magnet_ = nullptr;
  QZReleaseMagnetURLInfoWFunction release_magnet_ = nullptr;
  QZParseEd2kLinkWFunction parse_ed2k_ = nullptr;
  QZReleaseEd2kLinkInfoWFunction release_ed2k_ = nullptr;
  std::filesystem::path dir_;
  int counter_ = 0;
};

TEST_F(MorvaleTest, SingleFileTorrentGivesOneRecordAndTheInfoHash) {
  const std::string info = Dict({{"length", Int(1234)},
                                 {"name", Str("movie.mkv")},
                                 {"piece length", Int(16384)},
                                 {"pieces", Str(std::string(20, 'x'))}});
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(Dict({{"announce", Str("http://t/announce")}, {"info", info}}), &torrent),
            kMorvaleOk);
  ASSERT_NE(torrent, nullptr);
  EXPECT_EQ(U16(torrent->title), u"movie.mkv");
  EXPECT_EQ(std::vector<uint8_t>(torrent->infoHash, torrent->infoHash + 20), Sha1(info));
  ASSERT_EQ(torrent->trackerCount, 1u);
  EXPECT_EQ(U16(torrent->trackers[0]), u"http://t/announce");
  ASSERT_EQ(torrent->fileCount, 1u);
  EXPECT_EQ(U16(torrent->files[0].path), u"");
  EXPECT_EQ(U16(torrent->files[0].name), u"movie.mkv");
  EXPECT_EQ(torrent->files[0].size, 1234u);
  EXPECT_EQ(torrent->totalSize, 1234u);
  release_torrent_(torrent);
}

TEST_F(MorvaleTest, MultiFileTorrentKeepsPaddingAndOffsets) {
  // Both padding forms stay in the record with the kernel's padding name,
  // so offsets of the files after them stay those of the torrent's data.
  const std::string padding_attr =
      Dict({{"attr", Str("p")}, {"length", Int(12)}, {"path", List({Str(".pad"), Str("12")})}});
  const std::string info =
      Dict({{"files", List({FileEntry({"a.txt"}, 100), FileEntry({"_____padding_file_0"}, 12),
                            FileEntry({"sub", "b.txt"}, 50), padding_attr,
                            FileEntry({"c.txt"}, 7)})},
            {"name", Str("Album")},
            {"name.utf-8", Str("Albüm")}});
  const std::string torrent_bytes =
      Dict({{"announce", Str("http://a/")},
            {"announce-list", List({List({Str("http://a/"), Str("udp://b:1")}), List({})})},
            {"info", info}});
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(torrent_bytes, &torrent), kMorvaleOk);
  EXPECT_EQ(U16(torrent->title), u"Alb\u00fcm");
  EXPECT_EQ(std::vector<uint8_t>(torrent->infoHash, torrent->infoHash + 20), Sha1(info));
  ASSERT_EQ(torrent->trackerCount, 2u);
  EXPECT_EQ(U16(torrent->trackers[1]), u"udp://b:1");
  struct Expected {
    std::u16string path, name;
    uint64_t offset, size;
  };
  const std::vector<Expected> expected = {{u"", u"a.txt", 0, 100},
                                          {u"", u"_____padding_file_0", 100, 12},
                                          {u"sub/", u"b.txt", 112, 50},
                                          {u"", u"_____padding_file_3_", 162, 12},
                                          {u"", u"c.txt", 174, 7}};
  ASSERT_EQ(torrent->fileCount, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U16(torrent->files[i].path), expected[i].path);
    EXPECT_EQ(U16(torrent->files[i].name), expected[i].name);
    EXPECT_EQ(torrent->files[i].offset, expected[i].offset);
    EXPECT_EQ(torrent->files[i].size, expected[i].size);
  }
  release_torrent_(torrent);
}

// Guards the tracker list against quadratic work: a torrent of many trackers,
// each listed twice, parses at once (a comparison with every earlier tracker
// would take longer than the test may run) and keeps each tracker once, in order.
TEST_F(MorvaleTest, ManyTrackersAreListedOnceInLinearTime) {
  constexpr int kTrackers = 200000;
  std::vector<std::string> tier;
  for (int i = 0; i < kTrackers; ++i) tier.push_back(Str("udp://tracker.example/" + std::to_string(i)));
  const std::string info = Dict({{"length", Int(1)}, {"name", Str("n")}});
  const std::string bytes =
      Dict({{"announce", Str("udp://tracker.example/7")},
            {"announce-list", List({List(tier), List(tier)})},
            {"info", info}});
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(bytes, &torrent), kMorvaleOk);
  ASSERT_EQ(torrent->trackerCount, static_cast<uint32_t>(kTrackers));
  EXPECT_EQ(U16(torrent->trackers[0]), u"udp://tracker.example/7");
  EXPECT_EQ(U16(torrent->trackers[1]), u"udp://tracker.example/0");
  EXPECT_EQ(U16(torrent->trackers[kTrackers - 1]), u"udp://tracker.example/199999");
  release_torrent_(torrent);
}

// Guards against torrent paths that would point outside the task's folder
// once joined below it: every path and name must stay a plain component.
TEST_F(MorvaleTest, TorrentPathsNeverLeaveTheTorrentFolder) {
  struct Case {
    const char* label;
    std::vector<std::string> path;
    std::u16string folder, name;
  };
  const std::vector<Case> cases = {
      {"parent components", {"..", "..", "etc", "passwd"}, u"etc/", u"passwd"},
      {"dot and empty", {".", "", "a", ".", "f"}, u"a/", u"f"},
      {"absolute component", {"/etc", "x"}, u"_etc/", u"x"},
      {"backslash inside", {"..\\..\\win.ini"}, u"", u".._.._win.ini"},
      {"dot-only name", {"d", "..."}, u"d/", u"_"},
      {"control code", {std::string("a\x01" "b")}, u"", u"a_b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string info =
        Dict({{"files", List({FileEntry(c.path, 5)})}, {"name", Str("T")}});
    QZTorrentFileInfo* torrent = nullptr;
    ASSERT_EQ(ParseTorrent(Dict({{"info", info}}), &torrent), kMorvaleOk);
    ASSERT_EQ(torrent->fileCount, 1u);
    EXPECT_EQ(U16(torrent->files[0].path), c.folder);
    EXPECT_EQ(U16(torrent->files[0].name), c.name);
    release_torrent_(torrent);
  }
  // A title that would name the parent folder, and a path of nothing but "..".
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(Dict({{"info", Dict({{"length", Int(1)}, {"name", Str("..")}})}}),
                         &torrent),
            kMorvaleOk);
  EXPECT_EQ(U16(torrent->title), u"_");
  EXPECT_EQ(U16(torrent->files[0].name), u"_");
  release_torrent_(torrent);
  EXPECT_EQ(ParseTorrent(Dict({{"info", Dict({{"files", List({FileEntry({"..", ".."}, 1)})},
                                              {"name", Str("T")}})}}),
                         &torrent),
            kMorvaleMalformed);
  EXPECT_EQ(torrent, nullptr);
}

// Guards the parser's bounds: every malformed or cut input is refused
// without reading past it, allocating by a forged length or recursing deep.
TEST_F(MorvaleTest, MalformedAndTruncatedTorrentsAreRefused) {
  const std::string good = Dict(
      {{"info", Dict({{"files", List({FileEntry({"a"}, 1), FileEntry({"b", "c"}, 2)})},
                      {"name", Str("n")}})}});
  struct Case {
    const char* label;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"empty", ""},
      {"not bencode", "hello"},
      {"list at the top", "le"},
      {"no info", Dict({{"announce", Str("x")}})},
      {"info not a dictionary", Dict({{"info", Str("x")}})},
      {"no name", Dict({{"info", Dict({{"length", Int(1)}})}})},
      {"no length or files", Dict({{"info", Dict({{"name", Str("n")}})}})},
      {"empty file list", Dict({{"info", Dict({{"files", List({})}, {"name", Str("n")}})}})},
      {"negative length", Dict({{"info", Dict({{"length", Int(-1)}, {"name", Str("n")}})}})},
      {"forged string length", "d4:info99999999999:x"},
      {"length beyond 64 bits", "d4:infod6:lengthi99999999999999999999999e4:name1:nee"},
      {"sizes that overflow 64 bits",
       Dict({{"info", Dict({{"files", List({FileEntry({"a"}, 0x7FFFFFFFFFFFFFFF),
                                            FileEntry({"b"}, 0x7FFFFFFFFFFFFFFF),
                                            FileEntry({"c"}, 2)})},
                            {"name", Str("n")}})}})},
      {"deep nesting", "d4:info" + std::string(100000, 'l')},
      {"integer without digits", "d4:infod6:lengthie4:name1:nee"},
  };
  for (size_t cut = 0; cut < good.size(); ++cut) {
    cases.push_back({"truncated", good.substr(0, cut)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + (": " + c.bytes.substr(0, 60)));
    QZTorrentFileInfo* torrent = reinterpret_cast<QZTorrentFileInfo*>(&counter_);
    EXPECT_EQ(ParseTorrent(c.bytes, &torrent), kMorvaleMalformed);
    EXPECT_EQ(torrent, nullptr);
  }
  QZTorrentFileInfo* torrent = nullptr;
  EXPECT_EQ(ParseTorrent(good, &torrent), kMorvaleOk);
  release_torrent_(torrent);
  EXPECT_EQ(parse_torrent_((dir_ / "missing.torrent").c_str(), &torrent), kMorvaleUnreadable);
  EXPECT_EQ(parse_torrent_(nullptr, &torrent), kMorvaleBadArgument);
}

TEST_F(MorvaleTest, MagnetLinks) {
  std::vector<uint8_t> hash(20);
  for (int i = 0; i < 20; ++i) hash[i] = static_cast<uint8_t>(i * 13);
  const char* hex = "000D1A2734414E5B6875828F9CA9B6C3D0DDEAF7";
  // The same 20 bytes in base32.
  const char* base32 = "AAGRUJZUIFHFW2DVQKHZZKNWYPIN32XX";
  struct Case {
    const char* label;
    std::string link;
    int result;
    std::u16string name;  // u"<null>" when absent
    std::vector<std::u16string> trackers;
  };
  const std::vector<Case> cases = {
      {"hex", std::string("magnet:?xt=urn:btih:") + hex, kMorvaleOk, u"<null>", {}},
      {"lower-case hex and prefix", std::string("MAGNET:?xt=URN:BTIH:") + "000d1a2734414e5b6875828f9ca9b6c3d0ddeaf7",
       kMorvaleOk, u"<null>", {}},
      {"base32 with name and trackers",
       std::string("magnet:?dn=My+Film%20%E4%B8%AD&xt=urn:btih:") + base32 +
           "&tr=udp%3A%2F%2Ft1%3A80&tr=http://t2/a",
       kMorvaleOk, u"My Film \u4e2d", {u"udp://t1:80", u"http://t2/a"}},
      {"name that names the parent", std::string("magnet:?xt=urn:btih:") + hex + "&dn=..",
       kMorvaleOk, u"_", {}},
      {"keys in any case", std::string("magnet:?XT=urn:btih:") + hex + "&Dn=N&TR=http://t/",
       kMorvaleOk, u"N", {u"http://t/"}},
      {"numbered keys", std::string("magnet:?xt.1=urn:ed2k:31D6CFE0D16AE931B73C59D7E0C089C0&xt.2=urn:btih:") +
                            hex + "&dn.1=N&tr.1=http://t1/&TR.2=http://t2/",
       kMorvaleOk, u"N", {u"http://t1/", u"http://t2/"}},
      {"a number is no key", std::string("magnet:?xt=urn:btih:") + hex + "&tr.x=http://t/&tr.=a",
       kMorvaleOk, u"<null>", {}},
      {"no hash", "magnet:?dn=x", kMorvaleMalformed, u"", {}},
      {"short hash", "magnet:?xt=urn:btih:000D1A", kMorvaleMalformed, u"", {}},
      {"not hex", "magnet:?xt=urn:btih:ZZ0D1A2734414E5B6875828F9CA9B6C3D0DDEAF7",
       kMorvaleMalformed, u"", {}},
      {"other urn", std::string("magnet:?xt=urn:sha1:") + hex, kMorvaleMalformed, u"", {}},
      {"not a magnet link", "http://x/?xt=urn:btih:", kMorvaleMalformed, u"", {}},
      {"empty", "", kMorvaleMalformed, u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QZMagnetURLInfo* info = nullptr;
    ASSERT_EQ(parse_magnet_(c.link.c_str(), &info), c.result);
    if (c.result != kMorvaleOk) {
      EXPECT_EQ(info, nullptr);
      continue;
    }
    EXPECT_EQ(std::vector<uint8_t>(info->infoHash, info->infoHash + 20), hash);
    EXPECT_EQ(U16(info->displayName), c.name);
    ASSERT_EQ(info->trackerCount, c.trackers.size());
    for (size_t i = 0; i < c.trackers.size(); ++i) EXPECT_EQ(U16(info->trackers[i]), c.trackers[i]);
    EXPECT_EQ(release_magnet_(info), kMorvaleOk);
    EXPECT_EQ(release_magnet_(info), kMorvaleBadArgument) << "a second release is refused";
  }
}

TEST_F(MorvaleTest, Ed2kLinks) {
  const char* hash = "31D6CFE0D16AE931B73C59D7E0C089C0";
  struct Case {
    const char* label;
    std::string link;
    int result;
    std::u16string name;
    uint64_t size;
  };
  const std::vector<Case> cases = {
      {"plain", std::string("ed2k://|file|a.iso|1024|") + hash + "|/", kMorvaleOk, u"a.iso", 1024},
      {"extra fields and upper case", std::string("ED2K://|FILE|b%20c.avi|2048|") + hash +
                                          "|h=ABC|/",
       kMorvaleOk, u"b c.avi", 2048},
      {"largest size", std::string("ed2k://|file|a|274877906944|") + hash + "|/", kMorvaleOk,
       u"a", 274877906944ull},
      {"beyond 256 GiB", std::string("ed2k://|file|a|274877906945|") + hash + "|/",
       kMorvaleMalformed, u"", 0},
      {"size 0", std::string("ed2k://|file|a|0|") + hash + "|/", kMorvaleMalformed, u"", 0},
      {"utf-8 name", std::string("ed2k://|file|%E4%B8%AD.rar|1|") + hash + "|", kMorvaleOk,
       u"\u4e2d.rar", 1},
      {"name with separators", std::string("ed2k://|file|..%2F..%2Fx|1|") + hash + "|/",
       kMorvaleOk, u".._.._x", 1},
      {"dot-only name", std::string("ed2k://|file|..|1|") + hash + "|/", kMorvaleOk, u"_", 1},
      {"empty name", std::string("ed2k://|file||1|") + hash + "|/", kMorvaleMalformed, u"", 0},
      {"size overflows", std::string("ed2k://|file|a|18446744073709551616|") + hash + "|/",
       kMorvaleMalformed, u"", 0},
      {"size not decimal", std::string("ed2k://|file|a|-1|") + hash + "|/", kMorvaleMalformed,
       u"", 0},
      {"short hash", "ed2k://|file|a|1|31D6CFE0|/", kMorvaleMalformed, u"", 0},
      {"hash not hex", "ed2k://|file|a|1|X1D6CFE0D16AE931B73C59D7E0C089C0|/", kMorvaleMalformed,
       u"", 0},
      {"hash not closed", std::string("ed2k://|file|a|1|") + hash, kMorvaleMalformed, u"", 0},
      {"server link", "ed2k://|server|1.2.3.4|4661|/", kMorvaleMalformed, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QZEd2kLinkInfo* info = nullptr;
    ASSERT_EQ(parse_ed2k_(c.link.c_str(), &info), c.result);
    if (c.result != kMorvaleOk) {
      EXPECT_EQ(info, nullptr);
      continue;
    }
    EXPECT_EQ(U16(info->fileName), c.name);
    EXPECT_EQ(info->fileSize, c.size);
    EXPECT_EQ(info->fileHash[0], 0x31);
    EXPECT_EQ(info->fileHash[15], 0xC0);
    EXPECT_EQ(release_ed2k_(info), kMorvaleOk);
  }
  EXPECT_EQ(parse_ed2k_(nullptr, nullptr), kMorvaleBadArgument);
}

}  // namespace
}  // namespace tessary::test
