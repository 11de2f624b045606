// The file operator class over a real P2sp file operator whose engine
// records its calls and holds its answers: what a script's removal names
// reaches the engine and nothing more, and the engine's answers reach the
// script whole (64-bit offsets and sizes, flows keyed by type and origin).

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "luahost/frame/LuaClassNames.h"
#include "platform/com/ComObject.h"
#include "task/fileop/CTaskFileOperator.h"
#include "task/fileop/IResourceStatusDetail.h"
#include "tests/luahost/types/LuaTypesFixture.h"
#include "tests/tasktypes/p2sp/P2spExtraWorld.h"
#include "tests/tasktypes/p2sp/RecordingFileOperatorEngine.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

class FileOperatorClassesTest : public LuaTypesFixture<P2spExtraWorld> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    extra_->SetFileOperatorEngine(fileEngine_);
    ASSERT_EQ(extra_->GetFileOperator(operator_.Out()), S_OK);
    SetGlobal("op", names::kTaskFileOperator, operator_.Get());
  }
  void TearDown() override {
    lua_gc(L_, LUA_GCCOLLECT, 0);
    operator_.Reset();
    LuaTypesFixture::TearDown();
  }
  // The engine task exists: resources go to the engine when added.
  void StartEngineTask() {
    main_->SetEngineTaskId(kEngineTaskId);
    extra_->OnEngineTaskCreated();
  }
  std::vector<std::string> TakeCalls() { return std::exchange(fileEngine_.calls, {}); }

  RecordingFileOperatorEngine fileEngine_;
  platform::ComPtr<ITaskFileOperator> operator_;
};

using Calls = std::vector<std::string>;

// Guards against an empty list taken as "every resource", an id cut or
// padded into another peer's, and a removal that names more than it was given.
TEST_F(FileOperatorClassesTest, RemovalsReachTheEngineForWhatTheScriptNamed) {
  StartEngineTask();
  ASSERT_EQ(Run(R"(
    local function peer(id)
      local _, setting = op:CreateVipPeerInfoSetting()
      assert(setting:SetPeerId(id) == 0)
      return setting:GetBasedObject()
    end
    local function server(url)
      local _, setting = op:CreateVipServerInfoSetting()
      assert(setting:SetUrl(url) == 0)
      return setting:GetBasedObject()
    end
    one, two = server("http://a.invalid/"), server("http://b.invalid/")
    assert(op:AddServerResource({one, two}, false) == 0)
    assert(op:AddPeerResource({peer("PEERAAAAAAAAAAAA"), peer("PEERBBBBBBBBBBBB"), peer("PEERCCCCCCCCCCCC")}) == 0)
  )"), "");
  TakeCalls();
  struct Case {
    const char* label;
    const char* chunk;
    Calls calls;
  };
  const Case cases[] = {
      {"an empty table removes no peer", "assert(op:RemovePeerResource({}) == 0)", {}},
      {"an empty table removes no server", "assert(op:RemoveServerResource({}) == 0)", {}},
      {"a longer id names its first 16 characters", "assert(op:RemovePeerResource('PEERAAAAAAAAAAAAxyz') == 0)",
       {"77 discardpeers PEERAAAAAAAAAAAA"}},
      {"a table of ids names each", "assert(op:RemovePeerResource({'PEERBBBBBBBBBBBB'}) == 0)",
       {"77 discardpeers PEERBBBBBBBBBBBB"}},
      {"a refused id removes nothing", "assert(not pcall(op.RemovePeerResource, op, {'PEERCCCCCCCCCCCC', 'x'}))", {}},
      {"one server object names that server", "assert(op:RemoveServerResource(one) == 0)",
       {"77 discardserver http://a.invalid/"}},
      {"no argument removes every peer", "assert(op:RemovePeerResource() == 0)", {"77 discardpeers PEERCCCCCCCCCCCC"}},
      {"nil removes every server", "assert(op:RemoveServerResource(nil) == 0)", {"77 discardserver http://b.invalid/"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.chunk), "") << c.label;
    EXPECT_EQ(TakeCalls(), c.calls) << c.label;
  }
}

// Guards against offsets and sizes cut to 32 bits on their way to the
// script, flows flattened into a sequence, and answers lost between the
// engine and the handlers.
TEST_F(FileOperatorClassesTest, AnswersReachTheScriptWhole) {
  constexpr uint64_t kFiveGiB = 5ull << 30;
  auto& fileOperator = static_cast<QzTessary::CTaskFileOperator&>(*operator_.Get());
  const QZOriginFlow webOrigins[] = {{sizeof(QZOriginFlow), 2, 300}, {sizeof(QZOriginFlow), 7, kFiveGiB}};
  const QZOriginFlow peerOrigins[] = {{sizeof(QZOriginFlow), 0, 40}};
  const QZResourceFlow entries[] = {{sizeof(QZResourceFlow), 1, 2, webOrigins},
                                    {sizeof(QZResourceFlow), 4, 1, peerOrigins}};
  const QZTaskFlow flow{0, 2, entries};
  fileOperator.UpdateFlowStatistics(&flow);
  ASSERT_EQ(Run(R"(
    local hr, flows = op:GetFlowInfo()
    assert(hr == 0 and flows[1][2] == 300 and flows[1][7] == 5 * 2^30 and flows[4][0] == 40,
           "flows keyed by type and origin")
    heard = {}
    assert(op:GetUnRecvdRangeArrayAsync(function(source, result, cookie) heard.ranges = {result, cookie} end, -1) == 0)
    assert(op:QueryIndexInfoAsync(function(...) heard.index = {...} end, 3) == 0)
    assert(op:QueryPlayInfoAsync(function(...) heard.play = {...} end, 4) == 0)
  )"), "");
  ASSERT_EQ(fileEngine_.ranges.size(), 1u);
  ASSERT_EQ(fileEngine_.index.size(), 1u);
  ASSERT_EQ(fileEngine_.playInfo.size(), 1u);
  const QZRange ranges[] = {{kFiveGiB + 1, 10}, {20, kFiveGiB}};
  const QZRangeArrayInfo answer{2, ranges, 6};
  fileEngine_.ranges[0](true, &answer);
  QZTaskIndex index{};
  index.cbSize = sizeof index;
  index.fileSize = kFiveGiB + 3;
  index.cid[0] = 0xAB;
  index.gcid[19] = 0x01;
  fileEngine_.index[0](true, &index);
  QZPlayInfo play{};
  play.cbSize = sizeof play;
  play.value = 9;
  play.text = u"/data/pl\u00e4y.bin";
  fileEngine_.playInfo[0](true, &play);
  EXPECT_EQ(Run(R"(
    assert(heard.ranges[1] == 0 and heard.ranges[2] == -1, "range handler")
    local hr, list, flags = op:GetUnRecvdRangeList()
    assert(hr == 0 and #list == 2 and flags == 6, "range list")
    assert(list[1][1] == 5 * 2^30 + 1 and list[1][2] == 10 and list[2][1] == 20 and list[2][2] == 5 * 2^30, "ranges")
    local index = heard.index
    assert(index[1]:GetFileIndex() == 0 and index[2] == 0 and index[6] == 3, "index handler")
    assert(index[3] == "AB" .. string.rep("0", 38) and index[4] == string.rep("0", 38) .. "01", "index hashes")
    assert(index[5] == 5 * 2^30 + 3, "the whole file size")
    local play = heard.play
    assert(play[2] == 0 and play[3] == 9 and play[4] == "/data/pläy.bin" and play[5] == 4, "play handler")
  )"), "");
  // A query the engine skipped: the handlers hear the failure, without values.
  ASSERT_EQ(Run("assert(op:QueryIndexInfoAsync(function(...) heard.skipped = {...} end, 8) == 0)"), "");
  fileEngine_.index[1](false, nullptr);
  EXPECT_EQ(Run(R"(
    local s = heard.skipped
    assert(s[2] == -2147467259 and s[3] == "" and s[4] == "" and s[5] == 0 and s[6] == 8, "a skipped query")
  )"), "");
}

// A resource's state, as a client's own detail object gives it.
class FakeResourceStatus : public platform::ObjectRoot, public IResourceStatusDetail {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<FakeResourceStatus, IResourceStatusDetail>()};
    return kMap;
  }
  HRESULT GetResourceType(LONG* type) override { return Give(3, type); }
  HRESULT GetStatus(LONG* status) override { return Give(-2, status); }
  HRESULT GetResourceId(BSTR* id) override {
    *id = nullptr;
    return S_OK;
  }
  HRESULT GetReceiveSize(ULONGLONG* bytes) override { return Give((6ull << 32) + 1, bytes); }
  HRESULT GetConnectionCount(LONG* count) override { return Give(4, count); }
  HRESULT GetRedirectResourceId(BSTR* id) override {
    *id = SysAllocString(u"r\u00e9dir");
    return S_OK;
  }
  HRESULT GetErrorCode(LONG* code) override { return Give(0, code, E_FAIL); }
  HRESULT GetTickTime(ULONG* tick) override { return Give(0xFFFFFFFFu, tick); }

 private:
  template <class T, class V>
  static HRESULT Give(V value, T* out, HRESULT hr = S_OK) {
    *out = static_cast<T>(value);
    return hr;
  }
};

// Guards against a missing id pushed as no value (the script's second value
// shifting), a size cut to 32 bits, and values dropped on a failure code.
class ResourceStatusDetailClassTest : public LuaTypesFixture<::testing::Test> {};

TEST_F(ResourceStatusDetailClassTest, EveryGetterPushesItsValue) {
  platform::ComPtr<platform::ComObject<FakeResourceStatus>> detail;
  ASSERT_EQ(platform::ComObject<FakeResourceStatus>::Create(detail), S_OK);
  SetGlobal("detail", names::kResourceStatusDetail, static_cast<IResourceStatusDetail*>(detail.Get()));
  EXPECT_EQ(Run(R"(
    local cases = {
      {"GetResourceType", 0, 3}, {"GetStatus", 0, -2}, {"GetResourceId", 0, ""},
      {"GetReceiveSize", 0, 6 * 2^32 + 1}, {"GetConnectionCount", 0, 4}, {"GetRedirectResourceId", 0, "rédir"},
      {"GetErrorCode", -2147467259, 0}, {"GetTickTime", 0, -1},
    }
    for _, case in ipairs(cases) do
      local values = {detail[case[1]](detail)}
      assert(#values == 2 and values[1] == case[2] and values[2] == case[3], case[1] .. ": " .. tostring(values[2]))
    end
    assert(not pcall(detail.GetStatus, {}), "a table as a resource")
  )"), "");
}

}  // namespace
}  // namespace tessary::test
