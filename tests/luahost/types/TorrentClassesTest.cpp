// The torrent classes over a real parser of a torrent the test writes: the
// parse reports to its handler or is polled, and the parsed seed file's
// texts, trackers and files (positions beside torrent indexes) reach the
// script with the value counts their failures keep.

#include <fstream>

#include <gtest/gtest.h>

#include "luahost/frame/LuaClassNames.h"
#include "tasktypes/bt/CBtSeedFileParser.h"
#include "tests/luahost/types/LuaTypesFixture.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

class TorrentClassesTest : public LuaTypesFixture<BtTaskFixture> {
 protected:
  // A parser of the album torrent as the global `name`.
  void NewParser(const char* name) {
    const std::filesystem::path path = folder_ / "album.torrent";
    std::ofstream(path, std::ios::binary) << AlbumTorrent();
    platform::ComPtr<IBtSeedFileParser> parser;
    ASSERT_EQ(QzTessary::CBtSeedFileParser::Create(Wide(path), nullptr, nullptr, commandMgr_.get(), parser.Out()),
              S_OK);
    SetGlobal(name, names::kBtSeedFileParser, parser.Get());
  }
  bool WaitFor(const char* condition) {
    const std::string chunk = std::string("ready = ") + condition;
    return platform::RunUntil([&] { return Run(chunk) == "" && GlobalTrue("ready"); }, kLoadPumpTimeoutMs);
  }
  bool GlobalTrue(const char* name) {
    lua_getglobal(L_, name);
    const bool value = lua_toboolean(L_, -1) != 0;
    lua_pop(L_, 1);
    return value;
  }
};

// Guards against a handler that never hears the parse, a wrong handler
// value starting one, and the parsed files listed by torrent index.
TEST_F(TorrentClassesTest, AParseReportsAndItsSeedFileListsFilesByPosition) {
  NewParser("parser");
  ASSERT_EQ(Run(R"(
    assert(select("#", parser:GetResult()) == 1, "no result before a parse")
    assert(select("#", parser:ParseAsync(5)) == 0, "a number for a handler")
    assert(parser:ParseAsync(function(source, hr, cookie) done = { hr, cookie, source } end, 3) == 0)
  )"), "");
  ASSERT_TRUE(WaitFor("done ~= nil"));
  EXPECT_EQ(Run(R"(
    assert(done[1] == 0 and done[2] == 3 and select("#", done[3]:GetResult()) == 2, "completion")
    local hr, info = parser:GetResult()
    assert(hr == 0 and info, "GetResult")
    assert(select(2, info:GetTitle()) == "album")
    local _, id = info:GetInfoId()
    assert(#id == 40 and id:match("^[0-9A-F]+$"), "info id")
    assert(select(2, info:GetTrackerCount()) == 1)
    assert(select(2, info:GetTrackerUrl(0)) == "http://tracker.invalid/announce")
    assert(select("#", info:GetTrackerUrl(1)) == 1, "no tracker beyond the count")
    local _, list = info:GetFileList()
    assert(select(2, list:GetCount()) == 3, "the padding entry is no file")
    local _, file = list:GetItem(1)
    assert(select(2, file:GetName()) == "b.txt" and select(2, file:GetSize()) == 50)
    assert(select(2, file:GetIndex()) == 1 and select(2, file:GetPrimitiveIndex()) == 2, "position and index")
    assert(select("#", list:GetItem(3)) == 1, "no file beyond the count")
    assert(not pcall(info.GetTitle, list), "a list as a seed file")
  )"), "");
}

// Guards against a parse without handlers not starting, so a polling
// script would never see a result.
TEST_F(TorrentClassesTest, AParseWithoutHandlersIsPolled) {
  NewParser("parser");
  ASSERT_EQ(Run("assert(parser:ParseAsync() == 0)"), "");
  ASSERT_TRUE(WaitFor("select('#', parser:GetResult()) == 2"));
}

}  // namespace
}  // namespace tessary::test
