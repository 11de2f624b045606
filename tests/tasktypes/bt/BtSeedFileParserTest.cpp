// Parsing seed files the test writes itself, on the parse's own thread
// through the link parser, with the result delivered on the test's thread.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "foundation/util/TextConversion.h"
#include "platform/com/BstrHolder.h"
#include "platform/com/ComObject.h"
#include "tasktypes/bt/CBtSeedFileParser.h"
#include "tests/kernel/support/CommandHarness.h"
#include "tests/sdk/linkparser/TorrentBytes.h"
#include "platform/file/PathGuard.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using QzTessary::CBtSeedFileParser;
using platform::ComObject;
using platform::ComPtr;

// Writes small torrent files into a temporary folder, parses them through the asynchronous seed
// file parser and checks the outcome. ParseAsync starts the work, and its completion reaches
// RecordingCallback only while the test pumps the command harness, so a test pumps before it looks
// at completions or asks GetResult. The fixture's helpers bundle that order: ParsedInfo writes a
// file, parses it and returns the info, and Files and Title read it into plain values. Later tests
// drive the parser directly to cover failures, overlapping parses and bad arguments.
struct Completion {
  IBtSeedFileParser* source;
  HRESULT result;
  ULONG cookie;
};

class RecordingCallback : public platform::ObjectRoot, public IBtSeedFileParserParseCallback {
 public:
  // The table is static because the returned span only points at it and must stay valid after the
  // call.
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<RecordingCallback, IBtSeedFileParserParseCallback>()};
    return kMap;
  }
  // Runs on the test's thread, either inside a pump or inside ParseAsync itself, so the vector
  // needs no lock. The source is kept without a reference and serves only for comparing identity.
  HRESULT Complete(IBtSeedFileParser* source, HRESULT result, ULONG cookie) override {
    completions.push_back({source, result, cookie});
    return S_OK;
  }
  std::vector<Completion> completions;
};

struct ListedFile {
  std::u16string path;
  std::u16string name;
  ULONGLONG size;
  ULONG torrentIndex;
};

class BtSeedFileParserTest : public testing::Test {
 protected:
  // The library path is set and the harness started before any test creates a parser, since
  // parsing needs the link parser and a running command manager.
  void SetUp() override {
    SetMorvaleLibraryPath(GetModuleDirectory() + u"SDK/Morvale.dll");
    dir_ = MakeTempDir("seed");
    harness_.Start();
    ASSERT_EQ(ComObject<RecordingCallback>::Create(callback_), S_OK);
  }

  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a parser can open the file. Binary mode keeps the bytes from being translated.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Creation succeeds even for a path that does not exist; an unusable file shows only in the
  // result of a parse.
  ComPtr<IBtSeedFileParser> NewParser(const fs::path& path) {
    ComPtr<IBtSeedFileParser> parser;
    EXPECT_EQ(CBtSeedFileParser::Create(Utf8ToWideString(path.string()), nullptr, nullptr, &harness_.commands(),
                                        parser.Out()),
              S_OK);
    return parser;
  }

  // One parse to its completion; its result code.
  HRESULT Parse(IBtSeedFileParser* parser, ULONG cookie = 5) {
    // Counted before the call so that only a new completion ends the wait, which also lets one
    // callback serve several parses.
    const size_t before = callback_->completions.size();
    // S_OK means a parse was started. A parser that already holds a result answers S_FALSE, so
    // this helper suits only one without a result.
    EXPECT_EQ(parser->ParseAsync(callback_.Get(), cookie), S_OK);
    EXPECT_TRUE(CommandHarness::PumpUntil([&] { return callback_->completions.size() > before; }));
    const Completion& done = callback_->completions.back();
    EXPECT_EQ(done.source, parser);
    EXPECT_EQ(done.cookie, cookie);
    return done.result;
  }

  // The parser is released on return; the info holds on its own reference and outlives it.
  ComPtr<IBtSeedFileInfo> ParsedInfo(const std::string& torrent) {
    ComPtr<IBtSeedFileParser> parser = NewParser(Write("t.torrent", torrent));
    EXPECT_EQ(Parse(parser.Get()), S_OK);
    ComPtr<IBtSeedFileInfo> info;
    EXPECT_EQ(parser->GetResult(info.Out()), S_OK);
    return info;
  }

  static std::vector<ListedFile> Files(IBtSeedFileInfo* info) {
    ComPtr<IFileInfoList> list;
    EXPECT_EQ(info->GetFileList(list.Out()), S_OK);
    ULONG count = 0;
    list->GetCount(&count);
    std::vector<ListedFile> files;
    // Each string is copied into the ListedFile, because its holder ends with the loop pass.
    for (ULONG i = 0; i < count; ++i) {
      ComPtr<IFileInfo> item;
      EXPECT_EQ(list->GetItem(i, item.Out()), S_OK);
      platform::BstrHolder path, name;
      ListedFile file{};
      item->GetPath(path.Out());
      item->GetName(name.Out());
      item->GetSize(&file.size);
      ComPtr<IBtFileInfo> bt;
      item->QueryInterface(IID_IBtFileInfo, bt.OutVoid());
      bt->GetPrimitiveIndex(&file.torrentIndex);
      file.path = path.ToU16String();
      file.name = name.ToU16String();
      files.push_back(file);
    }
    return files;
  }

  static std::u16string Title(IBtSeedFileInfo* info) {
    platform::BstrHolder title;
    EXPECT_EQ(info->GetTitle(title.Out()), S_OK);
    return title.ToU16String();
  }

  fs::path dir_;
  CommandHarness harness_;
  ComPtr<ComObject<RecordingCallback>> callback_;
};

// Callers pass the sum of the file sizes as total. The announce entry gives each of these torrents
// exactly one tracker.
std::string MultiFileTorrent(const std::vector<std::string>& files, unsigned long long total) {
  return Dict({{"announce", Str("http://tracker.invalid/announce")},
               {"info", InfoDict({{"files", List(files)}, {"name", Str("Album")}}, total)}});
}

TEST_F(BtSeedFileParserTest, ASingleFileTorrentHasNoTitle) {
  ComPtr<IBtSeedFileInfo> info =
      ParsedInfo(Dict({{"info", InfoDict({{"length", Int(1000)}, {"name", Str("movie.mkv")}}, 1000)}}));
  ASSERT_TRUE(info);
  EXPECT_EQ(Title(info.Get()), u"");
  const auto files = Files(info.Get());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, u"movie.mkv");
  EXPECT_EQ(files[0].path, u"");
  EXPECT_EQ(files[0].size, 1000u);
  // Starts at 1 so that the expected 0 proves the call wrote the count.
  ULONG trackers = 1;
  ASSERT_EQ(info->GetTrackerCount(&trackers), S_OK);
  EXPECT_EQ(trackers, 0u);
}

TEST_F(BtSeedFileParserTest, NestedFoldersAndPaddingKeepTheirTorrentIndexes) {
  ComPtr<IBtSeedFileInfo> info = ParsedInfo(MultiFileTorrent(
      {FileEntry({"CD1", "01.flac"}, 100), FileEntry({".pad", "_____padding_file_0_"}, 12),
       FileEntry({"CD2", "art", "cover.jpg"}, 50), FileEntry({"Thumbs.db"}, 3)},
      165));
  ASSERT_TRUE(info);
  EXPECT_EQ(Title(info.Get()), u"Album");
  const auto files = Files(info.Get());
  // Of four entries, the padding (index 1) and the thumbnail cache (index 3) are left out. The
  // padding is recognised by its name even inside a folder, and cover.jpg keeps index 2 although
  // it is second in the list.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, u"CD1/");
  EXPECT_EQ(files[0].torrentIndex, 0u);
  EXPECT_EQ(files[1].path, u"CD2/art/");
  EXPECT_EQ(files[1].name, u"cover.jpg");
  EXPECT_EQ(files[1].torrentIndex, 2u);
  void* implementation = nullptr;
  // Offsets are read from the implementation class here. This object answers IID_NULL with a
  // pointer to it, and the cast below holds only while that pointer is exactly a CBtSeedFileInfo.
  ASSERT_EQ(info->QueryInterface(IID_NULL, &implementation), S_OK);
  const auto& items = static_cast<QzTessary::CBtSeedFileInfo*>(implementation)->GetFiles()->GetItems();
  // The flac's 100 bytes plus 12 of padding.
  EXPECT_EQ(items[1]->GetFields().offset, 112u) << "the padding's bytes stay counted";
  ULONG trackers = 0;
  ASSERT_EQ(info->GetTrackerCount(&trackers), S_OK);
  EXPECT_EQ(trackers, 1u);
}

TEST_F(BtSeedFileParserTest, HostilePathsNeverLeaveTheTorrentFolder) {
  // Whatever the torrent says, every listed file stays below the task's
  // folder: climbing, absolute and empty components do not survive.
  ComPtr<IBtSeedFileInfo> info = ParsedInfo(MultiFileTorrent(
      {FileEntry({"..", "x"}, 1), FileEntry({"/etc", "passwd"}, 1), FileEntry({"", "a", "", "b"}, 1),
       FileEntry({"..", "..", "..", "boot"}, 1)},
      4));
  ASSERT_TRUE(info);
  const auto files = Files(info.Get());
  // Four files in, four out: offending components are removed from the paths, but the files
  // themselves stay listed.
  ASSERT_EQ(files.size(), 4u);
  for (const ListedFile& file : files) {
    const std::u16string joined = file.path + file.name;
    SCOPED_TRACE(std::string(joined.begin(), joined.end()));
    // Path and name are checked joined, as together they decide where the file would land.
    EXPECT_TRUE(platform::JoinInsideFolder(u"/save", joined).has_value());
  }
}

TEST_F(BtSeedFileParserTest, UnreadableOrMalformedSeedFilesFailAndLeaveNoResult) {
  // A valid torrent, so that in the truncated row the cut is the only reason to fail.
  const std::string good = MultiFileTorrent({FileEntry({"a"}, 1), FileEntry({"b"}, 1)}, 2);
  struct Row {
    const char* label;
    fs::path path;
  };
  const fs::path large = dir_ / "large.torrent";
  // resize_file needs an existing file, hence the empty one; it is then grown to one byte over the
  // limit.
  std::ofstream(large).close();
  fs::resize_file(large, kMorvaleMaxTorrentBytes + 1);  // sparse: nothing is written
  const Row rows[] = {
      {"missing", dir_ / "missing.torrent"},
      {"a folder", dir_},
      {"not bencoded", Write("text.torrent", "hello")},
      {"truncated", Write("cut.torrent", good.substr(0, good.size() / 2))},
      {"no info dictionary", Write("noinfo.torrent", Dict({{"announce", Str("http://t/a")}}))},
      {"no files", Write("nofiles.torrent", Dict({{"info", InfoDict({{"files", List({})}, {"name", Str("x")}}, 0)}}))},
      {"too large", large},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A new parser for each row, since one that held a result would answer with it instead of
    // reading the file.
    ComPtr<IBtSeedFileParser> parser = NewParser(row.path);
    // The failure arrives through the completion; ParseAsync itself still returns S_OK, as Parse
    // expects.
    EXPECT_EQ(Parse(parser.Get()), E_FAIL);
    ComPtr<IBtSeedFileInfo> info;
    EXPECT_EQ(parser->GetResult(info.Out()), E_FAIL);
  }
}

TEST_F(BtSeedFileParserTest, AParserKeepsItsFirstResult) {
  ComPtr<IBtSeedFileParser> parser =
      NewParser(Write("t.torrent", MultiFileTorrent({FileEntry({"a"}, 1), FileEntry({"b"}, 1)}, 2)));
  // Two parses under way at once: the first to complete gives the result,
  // the other fails and leaves it in place.
  ASSERT_EQ(parser->ParseAsync(callback_.Get(), 1), S_OK);
  ASSERT_EQ(parser->ParseAsync(callback_.Get(), 2), S_OK);
  ASSERT_TRUE(CommandHarness::PumpUntil([&] { return callback_->completions.size() == 2; }));
  // Each SUCCEEDED counts as 0 or 1, so a sum of 1 means exactly one success without assuming
  // which parse finishes first.
  EXPECT_EQ(SUCCEEDED(callback_->completions[0].result) + SUCCEEDED(callback_->completions[1].result), 1);
  ComPtr<IBtSeedFileInfo> first;
  ASSERT_EQ(parser->GetResult(first.Out()), S_OK);

  // Once it holds a result, a parse completes before the call returns.
  EXPECT_EQ(parser->ParseAsync(callback_.Get(), 3), S_FALSE);
  // Nothing was pumped since the call, so the third completion can only have come from inside it.
  // It reports S_OK although the call returned S_FALSE.
  ASSERT_EQ(callback_->completions.size(), 3u);
  EXPECT_EQ(callback_->completions[2].result, S_OK);
  EXPECT_EQ(callback_->completions[2].cookie, 3u);
  EXPECT_EQ(parser->ParseAsync(nullptr, 4), S_FALSE);
  ComPtr<IBtSeedFileInfo> again;
  ASSERT_EQ(parser->GetResult(again.Out()), S_OK);
  // The same object, not merely an equal one: later parses did not replace it.
  EXPECT_EQ(again.Get(), first.Get());
  EXPECT_TRUE(harness_.PumpUntilIdle());
}

TEST_F(BtSeedFileParserTest, ParsesWithoutACallbackAndRefusesBadArguments) {
  ComPtr<IBtSeedFileParser> parser =
      NewParser(Write("t.torrent", Dict({{"info", InfoDict({{"length", Int(1)}, {"name", Str("f")}}, 1)}})));
  ASSERT_EQ(parser->ParseAsync(nullptr, 0), S_OK);
  // Without a callback there is no completion to wait for, so the test pumps until the harness has
  // no work left.
  ASSERT_TRUE(harness_.PumpUntilIdle());
  ComPtr<IBtSeedFileInfo> info;
  ASSERT_EQ(parser->GetResult(info.Out()), S_OK);
  EXPECT_EQ(parser->GetResult(nullptr), E_INVALIDARG);
  // An out pointer that already holds an info is refused, so the reference in it cannot be
  // overwritten.
  IBtSeedFileInfo* held = info.Get();
  EXPECT_EQ(parser->GetResult(&held), E_INVALIDARG);

  ComPtr<IBtSeedFileParser> unposted;
  // A parser can be created without a command manager; the lack is reported by ParseAsync at once,
  // and no completion is needed to learn of it.
  ASSERT_EQ(CBtSeedFileParser::Create(u"/x.torrent", nullptr, nullptr, nullptr, unposted.Out()), S_OK);
  EXPECT_EQ(unposted->ParseAsync(nullptr, 0), E_FAIL) << "no command manager to run it";
}

}  // namespace
}  // namespace tessary::test
