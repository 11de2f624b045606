// The link parser loaded as the kernel loads it: SDK/Morvale.dll beside the
// test program, fed torrents, magnet links and ed2k links made in the test.

#include <dlfcn.h>
#include <fcntl.h>
#include <mbedtls/sha1.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/include/Morvale.h"
#include "tests/sdk/linkparser/TorrentBytes.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

// Gives the 20-byte SHA-1 digest of the bytes as they stand. The tests pass it the encoded info
// dictionary, the same string they splice into the torrent, because a torrent's info hash covers
// that value's exact bytes.
std::vector<uint8_t> Sha1(const std::string& bytes) {
  std::vector<uint8_t> digest(20);
  mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                   digest.data());
  return digest;
}

// Copies the text into a string, so comparisons look at characters and not at pointers. A null
// pointer becomes the visible text "<null>", which keeps an absent field apart from an empty one:
// a magnet link without a name gives "<null>", a file at the top of a torrent has the path "".
std::u16string U16(const char16_t* text) { return text == nullptr ? u"<null>" : text; }

// Loads the library anew for each test and reaches it only through six entries looked up by name,
// a parse and a release for each of the three kinds of input. A parse fills a record that belongs
// to the library, so a test reads or copies what it needs and then hands the record to the
// matching release entry, before TearDown unloads the code behind both. Torrents go through a file
// in dir_, since the parser takes a path; links are passed as text.
class MorvaleTest : public testing::Test {
 protected:
  void SetUp() override {
    // The link /proc/self/exe names the running program, so the library is found beside it
    // whatever the working directory is.
    auto library = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SDK" /
                   "Morvale.dll";
    // RTLD_NOW resolves the library's functions at load, so an undefined one fails here with a
    // message from dlerror and not in the middle of a later test.
    handle_ = dlopen(library.c_str(), RTLD_NOW);
    // A failure here ends SetUp and the test body is skipped, so no test calls through a null
    // entry because the library did not load.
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
    // TearDown runs even when SetUp failed, and then there is no handle to close.
    if (handle_ != nullptr) dlclose(handle_);
  }

  // Looks an entry up by name and casts it to the function type the caller states. Nothing checks
  // that type against the library, so each name must be paired with its own type.
  template <typename Function>
  Function Bind(const char* name) {
    auto function = reinterpret_cast<Function>(dlsym(handle_, name));
    // ASSERT_NE needs a function that returns void, so a missing entry is reported by name here
    // and SetUp goes on to bind the rest.
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  // Writes the bytes to a torrent file and parses it.
  int ParseTorrent(const std::string& bytes, QZTorrentFileInfo** info) {
    // The counter gives each call a file of its own, t0.torrent, t1.torrent and so on, so a loop
    // over cases never parses what an earlier case left.
    const auto path = dir_ / ("t" + std::to_string(counter_++) + ".torrent");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the parser opens it. Binary mode fits the content: the bytes may hold
    // control codes and are not text lines.
    std::ofstream(path, std::ios::binary) << bytes;
    return parse_torrent_(path.c_str(), info);
  }

  // Null until dlopen succeeds. The entries below point into this library and are valid only while
  // it stays open.
  void* handle_ = nullptr;
  QZParseTorrentFileWFunction parse_torrent_ = nullptr;
  QZReleaseTorrentFileInfoWFunction release_torrent_ = nullptr;
  QZParseMagnetURLWFunction parse_magnet_ = nullptr;
  QZReleaseMagnetURLInfoWFunction release_magnet_ = nullptr;
  QZParseEd2kLinkWFunction parse_ed2k_ = nullptr;
  QZReleaseEd2kLinkInfoWFunction release_ed2k_ = nullptr;
  std::filesystem::path dir_;
  // Numbers the torrent files of one test. Its address also serves as a pointer that is surely not
  // null in MalformedAndTruncatedTorrentsAreRefused.
  int counter_ = 0;
};

TEST_F(MorvaleTest, SingleFileTorrentGivesOneRecordAndTheInfoHash) {
  // The 1234 bytes fit into one piece of 16384, so the piece table holds exactly one 20-byte hash.
  // Its content does not matter here, as parsing has no file data to check it against.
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
  // With a single file there is no folder part: the path is empty and the torrent's name serves as
  // both title and file name.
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
  // The last argument of InfoDict is the size of all the entries, 100 + 12 + 50 + 12 + 7 = 181.
  // Padding counts, because it takes up room in the torrent's data. The two name fields differ so
  // that the title shows which one wins: "name.utf-8" is preferred to "name".
  const std::string info =
      InfoDict({{"files", List({FileEntry({"a.txt"}, 100), FileEntry({"_____padding_file_0"}, 12),
                                FileEntry({"sub", "b.txt"}, 50), padding_attr,
                                FileEntry({"c.txt"}, 7)})},
                {"name", Str("Album")},
                {"name.utf-8", Str("Albüm")}},
               181);
  // The announce address comes again in the first tier and the second tier is empty, so three
  // addresses give two trackers and the empty tier adds none.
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
  // Each offset is the sum of the sizes before it: 0, 100, 112, 162, 174. The first padding entry
  // already bears the kernel's name and keeps it. The second is known by its "p" attribute: its
  // path .pad/12 is dropped and it is named after its index in the list, 3, counting from 0.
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
  // Large enough for the cost to show: comparing each new tracker with all before it would take
  // about 20 billion comparisons for the first tier alone.
  constexpr int kTrackers = 200000;
  std::vector<std::string> tier;
  // Builds the tier once; the same list is then used for both tiers, so each address in the second
  // one is a repeat.
  for (int i = 0; i < kTrackers; ++i) tier.push_back(Str("udp://tracker.example/" + std::to_string(i)));
  const std::string info = InfoDict({{"length", Int(1)}, {"name", Str("n")}}, 1);
  const std::string bytes =
      Dict({{"announce", Str("udp://tracker.example/7")},
            {"announce-list", List({List(tier), List(tier)})},
            {"info", info}});
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(bytes, &torrent), kMorvaleOk);
  ASSERT_EQ(torrent->trackerCount, static_cast<uint32_t>(kTrackers));
  // The announce address leads the list, so number 7 comes first and 0 follows it. When the tier
  // reaches 7 it is skipped: index 7 holds number 6, index 8 holds number 8, and from there on
  // index and number agree up to the last. In all, 400001 addresses shrink to 200000.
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
  // Components that are empty, "." or ".." are dropped, so ../../etc/passwd becomes etc/passwd. A
  // slash, backslash or control code inside a component becomes "_", which keeps "..\..\win.ini"
  // one name and not three. A name made only of dots that is still left, such as "...", becomes
  // "_". The control code literal is split in two because "\x01b" would be read as one longer hex
  // escape.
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
        InfoDict({{"files", List({FileEntry(c.path, 5)})}, {"name", Str("T")}}, 5);
    QZTorrentFileInfo* torrent = nullptr;
    ASSERT_EQ(ParseTorrent(Dict({{"info", info}}), &torrent), kMorvaleOk);
    ASSERT_EQ(torrent->fileCount, 1u);
    EXPECT_EQ(U16(torrent->files[0].path), c.folder);
    EXPECT_EQ(U16(torrent->files[0].name), c.name);
    release_torrent_(torrent);
  }
  // A title that would name the parent folder, and a path of nothing but "..".
  QZTorrentFileInfo* torrent = nullptr;
  // A title cannot be dropped as a path component can, so ".." is replaced by "_". The file takes
  // its name from the same field and changes with it.
  ASSERT_EQ(ParseTorrent(Dict({{"info", InfoDict({{"length", Int(1)}, {"name", Str("..")}}, 1)}}),
                         &torrent),
            kMorvaleOk);
  EXPECT_EQ(U16(torrent->title), u"_");
  EXPECT_EQ(U16(torrent->files[0].name), u"_");
  release_torrent_(torrent);
  // Dropping both components leaves no name at all, and the torrent is refused instead of being
  // given an invented one.
  EXPECT_EQ(ParseTorrent(Dict({{"info", InfoDict({{"files", List({FileEntry({"..", ".."}, 1)})},
                                                  {"name", Str("T")}},
                                                 1)}}),
                         &torrent),
            kMorvaleMalformed);
  // The variable still held the record released above, so null here shows that the failed parse
  // cleared it.
  EXPECT_EQ(torrent, nullptr);
}

// Guards the parser's bounds: every malformed or cut input is refused
// without reading past it, allocating by a forged length or recursing deep.
TEST_F(MorvaleTest, MalformedAndTruncatedTorrentsAreRefused) {
  // A valid torrent that serves as the base for the cuts below. It is parsed whole at the end,
  // which shows that the cuts were refused for being cut and not for a fault in the base.
  const std::string good = Dict(
      {{"info", InfoDict({{"files", List({FileEntry({"a"}, 1), FileEntry({"b", "c"}, 2)})},
                          {"name", Str("n")}},
                         3)}});
  struct Case {
    const char* label;
    std::string bytes;
  };
  // The forged string length claims about 100 GB with one byte left in the input. In the overflow
  // case each size fits 64 bits, but twice 2^63 - 1 plus 2 is exactly 2^64, which would wrap to a
  // total of 0. The deep nesting is 100000 lists opened and none closed, enough to exhaust the
  // stack of a reader that recurses without a limit.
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
  // Tries each proper prefix, from no bytes up to all but the last, so the input ends once inside
  // every token. The full length is left out, since that one must parse.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    cases.push_back({"truncated", good.substr(0, cut)});
  }
  for (const Case& c : cases) {
    // Shows at most 60 bytes of the input, as one case is 100000 bytes long. The inner brackets
    // make the first addition one with a std::string; two plain literals could not be added.
    SCOPED_TRACE(c.label + (": " + c.bytes.substr(0, 60)));
    // Starts from a pointer that is not null and is never followed, so the check for null below
    // proves that the parser wrote it. A variable that began as null would pass even if the parser
    // left it alone.
    QZTorrentFileInfo* torrent = reinterpret_cast<QZTorrentFileInfo*>(&counter_);
    EXPECT_EQ(ParseTorrent(c.bytes, &torrent), kMorvaleMalformed);
    EXPECT_EQ(torrent, nullptr);
  }
  QZTorrentFileInfo* torrent = nullptr;
  EXPECT_EQ(ParseTorrent(good, &torrent), kMorvaleOk);
  release_torrent_(torrent);
  // A file that cannot be opened has a code apart from one whose content is wrong, and a null path
  // is refused as an argument.
  EXPECT_EQ(parse_torrent_((dir_ / "missing.torrent").c_str(), &torrent), kMorvaleUnreadable);
  EXPECT_EQ(parse_torrent_(nullptr, &torrent), kMorvaleBadArgument);
}

// A file of a parsed torrent, as a row that tables can compare.
struct FileRow {
  std::u16string path, name;
  uint64_t offset, size;
  // Compares all four fields, which also lets whole vectors of rows be compared in one check.
  bool operator==(const FileRow&) const = default;
};

// GoogleTest finds this function by the type of its argument and prints rows with it when a
// comparison fails, for example as "d/|f @1 +2". Each UTF-16 unit is narrowed to one char, so only
// ASCII names are shown as they are.
void PrintTo(const FileRow& row, std::ostream* out) {
  *out << std::string(row.path.begin(), row.path.end()) << "|"
       << std::string(row.name.begin(), row.name.end()) << " @" << row.offset << " +" << row.size;
}

// Copies the records in the torrent's order. The rows hold their own strings, so they do not
// depend on the torrent once this returns.
std::vector<FileRow> Rows(const QZTorrentFileInfo& torrent) {
  std::vector<FileRow> rows;
  for (uint32_t i = 0; i < torrent.fileCount; ++i) {
    const QZTorrentFileRecord& file = torrent.files[i];
    rows.push_back({U16(file.path), U16(file.name), file.offset, file.size});
  }
  return rows;
}

// Guards against two entries writing one disk file, or a file standing where
// another entry needs a folder: either breaks the download of both.
TEST_F(MorvaleTest, NoTwoFilesShareADiskPath) {
  struct Case {
    // Each case pairs the paths as the torrent gives them with the folder and name expected for
    // the same entry; the two lists must be equally long, as the loop below walks them by one
    // index.
    const char* label;
    std::vector<std::vector<std::string>> paths;  // each of size 1
    std::vector<std::pair<std::u16string, std::u16string>> expected;  // folder, name
  };
  // The number goes before the extension, x.1.txt, or at the end when there is none, a_b.1. A
  // folder wins over a file of its name, even when the file comes first: "d" becomes "d.1" because
  // a later entry needs d/ as a folder. Names the torrent gives are kept before new ones are made,
  // so the second x.txt becomes x.2.txt because the third entry is x.1.txt by right. Both rules
  // need all the entries to be known before one is renamed.
  const std::vector<Case> cases = {
      {"identical entries", {{"x.txt"}, {"x.txt"}, {"x.txt"}},
       {{u"", u"x.txt"}, {u"", u"x.1.txt"}, {u"", u"x.2.txt"}}},
      {"equal once made safe", {{"a/b"}, {"a_b"}, {"a\\b"}},
       {{u"", u"a_b"}, {u"", u"a_b.1"}, {u"", u"a_b.2"}}},
      {"equal once dot components drop", {{"..", "d", "f"}, {"d", ".", "f"}},
       {{u"d/", u"f"}, {u"d/", u"f.1"}}},
      {"file before a folder of its name", {{"d"}, {"d", "f"}}, {{u"", u"d.1"}, {u"d/", u"f"}}},
      {"file after a folder of its name", {{"d", "e", "f"}, {"d", "e"}, {"d", "g"}},
       {{u"d/e/", u"f"}, {u"d/", u"e.1"}, {u"d/", u"g"}}},
      {"a new name skips the names others have", {{"x.txt"}, {"x.txt"}, {"x.1.txt"}},
       {{u"", u"x.txt"}, {u"", u"x.2.txt"}, {u"", u"x.1.txt"}}},
      {"case differs: distinct files here", {{"A.txt"}, {"a.txt"}},
       {{u"", u"A.txt"}, {u"", u"a.txt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> entries;
    std::vector<FileRow> expected;
    // Entry i gets size i + 1, so its offset is the sum 1 + ... + i = i * (i + 1) / 2. For three
    // entries the sizes are 1, 2, 3 and the offsets 0, 1, 3. Sizes that differ make a record that
    // was swapped or moved during renaming show up.
    for (size_t i = 0; i < c.paths.size(); ++i) {
      entries.push_back(FileEntry(c.paths[i], static_cast<long long>(i + 1)));
      const uint64_t offset = i * (i + 1) / 2;
      expected.push_back({c.expected[i].first, c.expected[i].second, offset, i + 1});
    }
    // The sum of all sizes, which the piece table has to cover: 6 for three entries.
    const uint64_t total = c.paths.size() * (c.paths.size() + 1) / 2;
    QZTorrentFileInfo* torrent = nullptr;
    ASSERT_EQ(ParseTorrent(Dict({{"info", InfoDict({{"files", List(entries)}, {"name", Str("T")}},
                                                   total)}}),
                           &torrent),
              kMorvaleOk);
    EXPECT_EQ(Rows(*torrent), expected);
    release_torrent_(torrent);
  }
}

// Guards the worker against a torrent of one name repeated: each file finds
// its own name at once, not after trying every name given before it.
TEST_F(MorvaleTest, ManyFilesOfOneNameGetTheirNamesInLinearTime) {
  // Counting up from 1 again for each file would take about 1.8 billion tries in all.
  constexpr int kFiles = 60000;
  std::vector<std::string> entries(kFiles, FileEntry({"x.txt"}, 1));
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(Dict({{"info", InfoDict({{"files", List(entries)}, {"name", Str("T")}},
                                                 kFiles)}}),
                         &torrent),
            kMorvaleOk);
  ASSERT_EQ(torrent->fileCount, static_cast<uint32_t>(kFiles));
  EXPECT_EQ(U16(torrent->files[0].name), u"x.txt");
  // The first file keeps the plain name, so the file at index i is given number i and the last one
  // ends at 59999.
  EXPECT_EQ(U16(torrent->files[kFiles - 1].name), u"x.59999.txt");
  release_torrent_(torrent);
}

// Guards against names the file system refuses (over 255 bytes), and against
// a cut that splits a character or drops the extension that says the type.
TEST_F(MorvaleTest, LongComponentsAreCutBelowTheLimitKeepingTheExtension) {
  const std::string han = "\xE4\xB8\xAD";             // 3 bytes in UTF-8
  const std::string face = "\xF0\x9F\x98\x80";        // 4 bytes, two UTF-16 units
  // Repeats a whole character, given as its UTF-8 bytes; times16 does the same for the expected
  // UTF-16 text, so both sides count in characters.
  auto times = [](const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  };
  auto times16 = [](const std::u16string& text, int count) {
    std::u16string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  };
  struct Case {
    const char* label;
    std::string name;
    std::u16string expected;
  };
  // The limit is 255 bytes of UTF-8, and a 4-byte extension leaves 251 for the stem. That holds 83
  // three-byte characters, 249 bytes, since an 84th would need 252; and 62 four-byte ones, 248
  // bytes. These names end a little short of the limit so as not to split a character. An
  // extension of 300 bytes cannot be kept, so the name is cut plainly at 255. A dot at the start
  // opens no extension, and such a name is cut the same way.
  const std::vector<Case> cases = {
      {"255 bytes stay", std::string(251, 'a') + ".mkv", std::u16string(251, u'a') + u".mkv"},
      {"256 bytes", std::string(252, 'a') + ".mkv", std::u16string(251, u'a') + u".mkv"},
      {"three-byte characters", times(han, 100) + ".txt", times16(u"\u4e2d", 83) + u".txt"},
      {"surrogate pairs", times(face, 70) + ".txt", times16(u"\U0001F600", 62) + u".txt"},
      {"extension too long to keep", "a." + std::string(300, 'x'),
       u"a." + std::u16string(253, u'x')},
      {"leading dot is no extension", "." + std::string(300, 'x'),
       u"." + std::u16string(254, u'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // As a folder, a file name and the title of a multi-file torrent, and
    // as the name of a single-file one.
    const std::string multi = InfoDict(
        {{"files", List({FileEntry({c.name, c.name}, 1)})}, {"name", Str(c.name)}}, 1);
    QZTorrentFileInfo* torrent = nullptr;
    ASSERT_EQ(ParseTorrent(Dict({{"info", multi}}), &torrent), kMorvaleOk);
    EXPECT_EQ(U16(torrent->title), c.expected);
    // The slash is added after the cut and is not part of the limited component.
    EXPECT_EQ(U16(torrent->files[0].path), c.expected + u"/");
    EXPECT_EQ(U16(torrent->files[0].name), c.expected);
    release_torrent_(torrent);
    const std::string single = InfoDict({{"length", Int(1)}, {"name", Str(c.name)}}, 1);
    ASSERT_EQ(ParseTorrent(Dict({{"info", single}}), &torrent), kMorvaleOk);
    EXPECT_EQ(U16(torrent->files[0].name), c.expected);
    release_torrent_(torrent);
  }
  // Made unique after the cut, the name still fits.
  const std::string name = std::string(300, 'a') + ".mkv";
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(Dict({{"info", InfoDict({{"files", List({FileEntry({name}, 1),
                                                                  FileEntry({name}, 1)})},
                                                  {"name", Str("T")}},
                                                 2)}}),
                         &torrent),
            kMorvaleOk);
  EXPECT_EQ(U16(torrent->files[0].name), std::u16string(251, u'a') + u".mkv");
  // The number takes its room from the stem: 249 + 2 for ".1" + 4 for ".mkv" is again 255. Putting
  // ".1" into the name already cut to 255 would make 257 bytes.
  EXPECT_EQ(U16(torrent->files[1].name), std::u16string(249, u'a') + u".1.mkv");
  release_torrent_(torrent);
}

// Guards the worker that parses a torrent path: a FIFO blocked it for ever,
// and a folder or a device is no torrent either.
TEST_F(MorvaleTest, OnlyARegularFileIsParsed) {
  const auto fifo = dir_ / "fifo.torrent";
  // Nothing opens this FIFO for writing, so a plain open for reading would wait without end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Runs the parse on a thread of its own, so the test can give up waiting for it. The path is
  // captured by value, which leaves the thread independent of the caller's argument.
  auto parse = [this](const std::filesystem::path& path) {
    return std::async(std::launch::async, [this, path] {
      QZTorrentFileInfo* torrent = nullptr;
      return parse_torrent_(path.c_str(), &torrent);
    });
  };
  auto fifo_result = parse(fifo);
  // Without this time limit a blocked parse would hang the whole program, since get() has no limit
  // and the future of an async call also waits when it is destroyed.
  if (fifo_result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the parse waits for a writer of the FIFO";
    // Opening the other end lets the blocked parse go on and the test end.
    const int writer = open(fifo.c_str(), O_WRONLY);
    close(writer);
  }
  EXPECT_EQ(fifo_result.get(), kMorvaleUnreadable);
  // The remaining paths open at once but are not regular files. The endless /dev/zero matters
  // most: a reader that went on to the end of the file would never finish.
  EXPECT_EQ(parse(dir_).get(), kMorvaleUnreadable);
  EXPECT_EQ(parse("/dev/null").get(), kMorvaleUnreadable);
  EXPECT_EQ(parse("/dev/zero").get(), kMorvaleUnreadable);
}

// Guards the offsets of the files after a symbolic link: the link holds no
// data in the torrent, whatever length it states, and may state none.
TEST_F(MorvaleTest, SymlinkEntriesHoldNoData) {
  // States a length of 50 that must not count. If it did, b.txt would start at 150 and not at 100.
  const std::string link_with_length = Dict({{"attr", Str("l")},
                                             {"length", Int(50)},
                                             {"path", List({Str("link")})},
                                             {"symlink path", List({Str("a.txt")})}});
  // Has no length at all, which would be malformed for an ordinary file. The attribute "lx" shows
  // that the letter l is looked for among other flags and need not stand alone.
  const std::string link_without_length =
      Dict({{"attr", Str("lx")}, {"path", List({Str("sub"), Str("link2")})},
            {"symlink path", List({Str("a.txt")})}});
  // The total given for the pieces is 100 + 10; the 50 stated by the link is left out.
  const std::string info = InfoDict(
      {{"files", List({FileEntry({"a.txt"}, 100), link_with_length, link_without_length,
                       FileEntry({"b.txt"}, 10)})},
       {"name", Str("T")}},
      110);
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(Dict({{"info", info}}), &torrent), kMorvaleOk);
  EXPECT_EQ(Rows(*torrent), (std::vector<FileRow>{{u"", u"a.txt", 0, 100},
                                                  {u"", u"link", 100, 0},
                                                  {u"sub/", u"link2", 100, 0},
                                                  {u"", u"b.txt", 100, 10}}));
  EXPECT_EQ(torrent->totalSize, 110u);
  release_torrent_(torrent);
}

// Guards against refusing torrents that torrent makers write: padding that
// names no path, trackers pasted with blanks, a stray "length" beside the list.
TEST_F(MorvaleTest, FieldsThatMakersWriteLooselyAreRead) {
  // With no path to take a name from, this entry is named after its index, 1, in the same form as
  // padding that does have a path.
  const std::string padding = Dict({{"attr", Str("p")}, {"length", Int(12)}});
  // The stray length of 999 is ignored because a file list is present. The data is 4 + 12 + 6 = 22
  // bytes, and pieces counted from 999 would not match it.
  const std::string info = InfoDict({{"files", List({FileEntry({"a.txt"}, 4), padding,
                                                     FileEntry({"b.txt"}, 6)})},
                                     {"length", Int(999)},
                                     {"name", Str("T")}},
                                    22);
  // Blanks are trimmed before trackers are compared, so the address with a leading tab counts as a
  // repeat of the announce address. The tracker of blanks alone is empty once trimmed and is
  // dropped.
  const std::string bytes = Dict(
      {{"announce", Str(" http://a/announce\r\n")},
       {"announce-list",
        List({List({Str("\thttp://a/announce"), Str("  "), Str("udp://b:80 ")})})},
       {"info", info}});
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrent(bytes, &torrent), kMorvaleOk);
  EXPECT_EQ(Rows(*torrent), (std::vector<FileRow>{{u"", u"a.txt", 0, 4},
                                                  {u"", u"_____padding_file_1_", 4, 12},
                                                  {u"", u"b.txt", 16, 6}}));
  ASSERT_EQ(torrent->trackerCount, 2u);
  EXPECT_EQ(U16(torrent->trackers[0]), u"http://a/announce");
  EXPECT_EQ(U16(torrent->trackers[1]), u"udp://b:80");
  release_torrent_(torrent);
}

// Guards the piece table: a torrent whose pieces do not cover its data
// exactly cannot be verified, so it is refused before a task is made of it.
TEST_F(MorvaleTest, PiecesMustCoverTheDataExactly) {
  const std::string hash(20, 'h');
  // Builds a single-file torrent by hand. InfoDict is not used here, because each case sets its
  // own piece fields, including wrong or absent ones.
  auto info = [](long long total, std::vector<std::pair<std::string, std::string>> pieces) {
    std::vector<std::pair<std::string, std::string>> entries = {{"length", Int(total)},
                                                                {"name", Str("f")}};
    entries.insert(entries.end(), pieces.begin(), pieces.end());
    return Dict({{"info", Dict(entries)}});
  };
  struct Case {
    const char* label;
    std::string bytes;
    int result;
  };
  // The table must hold 20 bytes for each piece, with the piece count rounded up: 16 bytes in
  // pieces of 16 need one hash, 17 need two, and no data needs none. A table of 21 bytes is no
  // whole number of hashes, and a piece length must be an integer above 0.
  const std::vector<Case> cases = {
      {"one whole piece", info(16, {{"piece length", Int(16)}, {"pieces", Str(hash)}}), kMorvaleOk},
      {"a short last piece",
       info(17, {{"piece length", Int(16)}, {"pieces", Str(hash + hash)}}), kMorvaleOk},
      {"no data, no pieces", info(0, {{"piece length", Int(16)}, {"pieces", Str("")}}), kMorvaleOk},
      {"no piece length", info(16, {{"pieces", Str(hash)}}), kMorvaleMalformed},
      {"piece length 0", info(16, {{"piece length", Int(0)}, {"pieces", Str(hash)}}),
       kMorvaleMalformed},
      {"negative piece length", info(16, {{"piece length", Int(-16)}, {"pieces", Str(hash)}}),
       kMorvaleMalformed},
      {"piece length as text", info(16, {{"piece length", Str("16")}, {"pieces", Str(hash)}}),
       kMorvaleMalformed},
      {"no pieces", info(16, {{"piece length", Int(16)}}), kMorvaleMalformed},
      {"a piece too few", info(17, {{"piece length", Int(16)}, {"pieces", Str(hash)}}),
       kMorvaleMalformed},
      {"a piece too many", info(16, {{"piece length", Int(16)}, {"pieces", Str(hash + hash)}}),
       kMorvaleMalformed},
      {"a cut hash", info(16, {{"piece length", Int(16)}, {"pieces", Str(hash + "h")}}),
       kMorvaleMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QZTorrentFileInfo* torrent = nullptr;
    EXPECT_EQ(ParseTorrent(c.bytes, &torrent), c.result);
    // A refused torrent leaves null, so there is a record to release only after a success.
    if (torrent != nullptr) release_torrent_(torrent);
  }
}

// Guards the answer to a torrent of format version 2 alone: it has no file
// list this parser reads, and says so by a code of its own; a hybrid torrent
// is read by its version 1 list.
TEST_F(MorvaleTest, Version2OnlyTorrentsAreRefusedWithTheirOwnCode) {
  // In the version 2 tree each name leads to a dictionary, and the empty key below it marks a file
  // and holds its length and root hash.
  const std::string tree =
      Dict({{"a.txt", Dict({{"", Dict({{"length", Int(5)}, {"pieces root", Str(std::string(32, 'r'))}})}})}});
  // Holds neither "files" nor "length", nor a "pieces" table. In a torrent without a version mark
  // that is malformed, as the "no length or files" case above shows.
  const std::string v2_only = Dict(
      {{"info", Dict({{"file tree", tree},
                      {"meta version", Int(2)},
                      {"name", Str("T")},
                      {"piece length", Int(16384)}})},
       {"piece layers", Dict({})}});
  QZTorrentFileInfo* torrent = nullptr;
  EXPECT_EQ(ParseTorrent(v2_only, &torrent), kMorvaleUnsupportedFormat);
  EXPECT_EQ(torrent, nullptr);
  // The same tree and version mark, now with a version 1 list beside them, must be accepted: the
  // mark alone is no reason to refuse a torrent.
  const std::string hybrid = Dict({{"info", InfoDict({{"file tree", tree},
                                                      {"files", List({FileEntry({"a.txt"}, 5)})},
                                                      {"meta version", Int(2)},
                                                      {"name", Str("T")}},
                                                     5)}});
  ASSERT_EQ(ParseTorrent(hybrid, &torrent), kMorvaleOk);
  EXPECT_EQ(Rows(*torrent), (std::vector<FileRow>{{u"", u"a.txt", 0, 5}}));
  release_torrent_(torrent);
}

// Guards the fuzz targets' seeds: real torrents of every form the parser
// reads, which a tightened rule must not turn into refusals unnoticed.
TEST_F(MorvaleTest, SeedTorrentsAreRead) {
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TESSARY_TORRENT_SEEDS)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    QZTorrentFileInfo* torrent = nullptr;
    const int result = parse_torrent_(entry.path().c_str(), &torrent);
    // The file name decides the expected code, so a seed that holds only version 2 data must have
    // a name that starts with "v2-only".
    EXPECT_EQ(result, name.starts_with("v2-only") ? kMorvaleUnsupportedFormat : kMorvaleOk);
    if (torrent != nullptr) release_torrent_(torrent);
    ++seeds;
  }
  // An empty folder would pass the loop without a single check; this makes sure that seeds were
  // found.
  EXPECT_GE(seeds, 5u);
}

TEST_F(MorvaleTest, MagnetLinks) {
  std::vector<uint8_t> hash(20);
  // The largest value is 19 * 13 = 247, or F7, which fits a byte. All the bytes differ, so a
  // decoder that swaps or drops some is caught.
  for (int i = 0; i < 20; ++i) hash[i] = static_cast<uint8_t>(i * 13);
  // Forty hex digits at 4 bits each and 32 base32 characters at 5 bits each both make the 160 bits
  // of the hash.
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
  // In a name both "+" and "%20" stand for a blank, and percent codes are read as UTF-8. A key may
  // carry a number after a dot: xt.1 holds a hash of another kind and is passed over, and xt.2
  // gives the one wanted. In "tr.x" and "tr." no number follows the dot, so they are not tracker
  // keys. A displayed name of ".." becomes "_", as a torrent's title does.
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
      // There is no record after a refusal, and the checks below would follow a null pointer.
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

// An ed2k link is split at "|" into the word file, a name, a size and a hash. The cases pin down
// what each field may hold and which parts of the ending can be left out.
TEST_F(MorvaleTest, Ed2kLinks) {
  const char* hash = "31D6CFE0D16AE931B73C59D7E0C089C0";
  struct Case {
    const char* label;
    std::string link;
    int result;
    std::u16string name;
    uint64_t size;
  };
  // The largest size is 256 * 2^30 = 274877906944 bytes, and one more is refused, as is 0. The
  // value 18446744073709551616 is 2^64, which would wrap to 0 in 64 bits. A name's "%2F" is
  // decoded to a slash and then replaced, so "..%2F..%2Fx" becomes ".._.._x". The "|" after the
  // hash is required but the "/" at the end is not, and fields after the hash are skipped.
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
      {"long name", "ed2k://|file|" + std::string(300, 'n') + ".iso|1|" + hash + "|/", kMorvaleOk,
       std::u16string(251, u'n') + u".iso", 1},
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
    // The first and last of the 16 bytes show that the hash is stored in the order of its text, 31
    // first and C0 last.
    EXPECT_EQ(info->fileHash[0], 0x31);
    EXPECT_EQ(info->fileHash[15], 0xC0);
    EXPECT_EQ(release_ed2k_(info), kMorvaleOk);
  }
  EXPECT_EQ(parse_ed2k_(nullptr, nullptr), kMorvaleBadArgument);
}

}  // namespace
}  // namespace tessary::test
