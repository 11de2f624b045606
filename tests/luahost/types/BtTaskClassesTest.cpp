// The Bt classes over real Bt tasks: selection, trackers and orders round
// trip through tables, files answer by position, failures keep their value
// counts, and no table or receiver of the wrong kind reaches an operation.

#include <gtest/gtest.h>

#include "luahost/frame/LuaClassNames.h"
#include "tests/luahost/types/LuaTypesFixture.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

class BtTaskClassesTest : public LuaTypesFixture<BtTaskFixture> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    task_ = NewTask(AlbumTorrent(), {0, 2});
    ASSERT_NE(task_, nullptr);
    SetGlobal("bt", names::kBtTask, static_cast<IBtTask*>(task_));
    SetGlobal("extra", names::kBtTaskExtra, static_cast<IBtTaskExtra*>(&ExtraOf(task_)));
    platform::ComPtr<ITaskStatusDetail> detail;
    ASSERT_EQ(static_cast<IBtTask*>(task_)->GetStatusDetail(detail.Out()), S_OK);
    SetGlobal("detail", names::kBtTaskStatusDetail, detail.Get());
  }
  QzTessary::CBtTask* task_ = nullptr;
};

// Guards against positions and texts lost or reordered between Lua tables
// and the arrays of the operations, and against the Task methods not
// reaching a Bt object through its parent class.
TEST_F(BtTaskClassesTest, SelectionTrackersAndNamesRoundTrip) {
  EXPECT_EQ(Run(R"(
    local hr, files = bt:GetDownloadFile()
    assert(hr == 0 and #files == 2 and files[1] == 0 and files[2] == 2, "selection")
    assert(bt:SetDownloadFile({1, 2}) == 0)
    local _, again = bt:GetDownloadFile()
    assert(#again == 2 and again[1] == 1 and again[2] == 2, "new selection")
    assert(select(2, bt:GetFileCount()) == 3, "padding is no file")
    local hrId, id = bt:GetInfoId()
    assert(hrId == 0 and #id == 40 and id:match("^[0-9A-F]+$"), "info id " .. tostring(id))
    assert(bt:SetTrackerUrl({"http://a.invalid/announce", "http://b.invalid/announce"}) == 0)
    local hrT, trackers = bt:GetTrackerUrl()
    assert(hrT == 0 and #trackers == 2 and trackers[2] == "http://b.invalid/announce", "trackers")
    assert(bt:SetDisplayName("shown") == 0 and select(2, bt:GetDisplayName()) == "shown")
    local hrPath, path = bt:GetSavePath()
    assert(hrPath == 0 and path and #path > 0, "a Task method through the parent")
    local based = bt:GetBasedObject()
    assert(select(2, based:GetSavePath()) == path)
  )"), "");
}

// Guards against a wrong argument reaching the task (half a table, a
// number for a table) and against a plain task object passing as a Bt one.
TEST_F(BtTaskClassesTest, WrongTablesAndReceiversAreArgumentErrors) {
  EXPECT_EQ(Run(R"(
    local cases = {
      {"a number for a table", function() return bt:SetDownloadFile(1) end},
      {"a text among positions", function() return bt:SetDownloadFile({0, "x"}) end},
      {"a table among trackers", function() return bt:SetTrackerUrl({"http://a.invalid/", {}}) end},
      {"a plain task as receiver", function() return bt.GetFileCount(bt:GetBasedObject()) end},
      {"an extra as receiver", function() return bt.GetFileCount(extra) end},
      {"a file position out of range", function() return extra:GetFile(2^32) end},
    }
    for _, case in ipairs(cases) do
      assert(not pcall(case[2]), case[1])
    end
    local _, files = bt:GetDownloadFile()
    assert(#files == 2 and files[1] == 0 and files[2] == 2, "the selection stayed")
    assert(type(bt:SetTrackerUrl({})) == "number", "an empty table reaches the task")
  )"), "");
}

// Guards against a file answered by torrent index instead of position, and
// against failures that change how many values a script receives.
TEST_F(BtTaskClassesTest, ExtraFilesAndStatusDetailAnswerByPosition) {
  EXPECT_EQ(Run(R"(
    local hr, file = extra:GetFile(1)
    assert(hr == 0 and file, "GetFile " .. tostring(hr))
    assert(select(2, file:GetIndex()) == 1 and select(2, file:GetPrimitiveIndex()) == 2, "padding skipped")
    assert(select(2, file:GetFileName()) == "b.txt" and select(2, file:GetFileSize()) == 50)
    assert(select(2, file:GetFilePath()) == "sub/", "path " .. tostring(select(2, file:GetFilePath())))
    local hrCid, cid = file:GetCid()
    assert(hrCid < 0 and cid == "", "no cid yet")
    local hrTask, owner = file:GetTask()
    assert(hrTask == 0 and select(2, owner:GetFileCount()) == 3, "the file's task")
    assert(select("#", extra:GetFile(3)) == 1, "no file beyond the count")
    assert(select(2, extra:GetFileCount()) == 3)
    assert(select(2, extra:GetInfoId()) == select(2, bt:GetInfoId()))
    local s = {extra:GetSeedUrlInfo()}
    assert(#s == 1 and select("#", extra:GetSeedUrlInfo()) == 4 and s[1] == 0, "three nils")
    assert(select("#", extra:GetMaxTemporaryFileSize()) == 1, "an unset size gives hr alone")
    local hrAll, all = extra:GetAllBtFileSize()
    assert(hrAll == 0 and all == 180, "all files " .. tostring(all))
    assert(extra:TrackFile(true) == 0 and extra:IsFileTracked() == 0)
    assert(extra:TrackFile(false) == 0 and extra:IsFileTracked() == 1)
    assert(select(2, detail:GetTotalBtPeerCount()) == 0)
    assert(select("#", detail:GetP2spTransferingFile()) == 1, "no file through P2sp")
    assert(select(2, detail:GetBasedObject():GetReceiveSize()) == 0)
    assert(select("#", extra:ChangeP2spSubTaskAsync(0, 1, 5)) == 0, "a number for a handler")
    local heard = false
    local hrChange = extra:ChangeP2spSubTaskAsync(0, 1, function() heard = true end, 2)
    assert(hrChange < 0 and not heard, "a file without its cid is refused at once " .. hrChange)
    assert(not pcall(extra.ChangeP2spSubTaskAsync, extra, 0, 1, function() end), "the cookie is required")
  )"), "");
}

// Guards against orders that lose positions or keep stale ones.
TEST_F(BtTaskClassesTest, DownloadOrdersRoundTrip) {
  EXPECT_EQ(Run(R"(
    assert(extra:SetDownloadFileOrder({2, 0}) == 0)
    local hr, order = extra:GetDownloadFileOrder()
    assert(hr == 0 and order and order[1] == 2 and order[2] == 0, "order")
    assert(extra:SetPlayDispatchDownloadFileOrder({0}) == 0)
    local _, play = extra:GetPlayDispatchDownloadFileOrder()
    assert(play and #play == 1 and play[1] == 0, "play order")
  )"), "");
}

}  // namespace
}  // namespace tessary::test
