// The Emule classes over a real Emule task: the link as text and parsed
// (a new object each time), the content ids before the engine gave any,
// the extra's statistics URL, and receivers of the wrong face refused.

#include <gtest/gtest.h>

#include "luahost/frame/LuaClassNames.h"
#include "tests/luahost/types/LuaTypesFixture.h"
#include "tests/tasktypes/emule/EmuleTaskFixture.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

class EmuleTaskClassesTest : public LuaTypesFixture<EmuleTaskFixture> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    QzTessary::CEmuleTask* task = NewTask();
    ASSERT_NE(task, nullptr);
    SetGlobal("emule", names::kEmuleTask, static_cast<IEmuleTask*>(task));
    SetGlobal("extra", names::kEmuleTaskExtra, static_cast<IEmuleTaskExtra*>(&FullOf(task)));
    platform::ComPtr<ITaskStatusDetail> detail;
    ASSERT_EQ(static_cast<IEmuleTask*>(task)->GetStatusDetail(detail.Out()), S_OK);
    SetGlobal("detail", names::kEmuleTaskStatusDetail, detail.Get());
  }
};

// Guards against a hash text that drops leading zero digits, a content id
// reported before it exists, and the typed repeats of the task methods
// missing on the Emule object.
TEST_F(EmuleTaskClassesTest, LinkHashesAndTaskMethods) {
  EXPECT_EQ(Run(R"(
    local HASH_NOT_READY = -2080374766
    local hr, link = emule:GetEd2kUrl()
    assert(hr == 0 and link:find("movie.avi", 1, true), "link " .. tostring(link))
    local _, first = emule:GetEd2kUrlInfo()
    local _, second = emule:GetEd2kUrlInfo()
    assert(first and second and first ~= second, "two parses, two objects")
    assert(select(2, first:GetFileName()) == "movie.avi" and select(2, first:GetFileSize()) == 1048576)
    local hrHash, hash = first:GetFileHash()
    assert(hrHash == 0 and hash == "00112233445566778899AABBCCDDEEFF", "hash " .. tostring(hash))
    local hrCid, cid = emule:GetCid()
    assert(hrCid == HASH_NOT_READY and cid == "", "cid " .. tostring(hrCid))
    assert(select("#", emule:GetGcid()) == 2)
    assert(select(2, emule:GetReferenceUrl()) == "", "no reference URL")
    local hrDetail, plain = emule:GetStatusDetail()
    assert(hrDetail == 0 and select(2, plain:GetReceiveSize()) == 0)
    assert(type(emule:IsContinuable()) == "number")
    assert(select(2, emule:GetSavePath()) == select(2, emule:GetBasedObject():GetSavePath()), "the task class")
  )"), "");
}

// Guards against the statistics URL lost, a handler of the wrong type
// starting the check, and one face answering for another.
TEST_F(EmuleTaskClassesTest, ExtraDetailAndReceivers) {
  EXPECT_EQ(Run(R"(
    assert(extra:SetStatisticsReferenceUrl("http://ref.invalid/s") == 0)
    assert(select(2, extra:GetStatisticsReferenceUrl()) == "http://ref.invalid/s")
    assert(select("#", extra:RequestIsPartHashValidAsync(5, 1)) == 0, "a number for a handler")
    assert(select(2, detail:GetTotalPeerCount()) == 0 and detail:IsCidReceived() == 1)
    assert(select(2, detail:GetBasedObject():GetDownloadSpeed()) == 0)
    local wrong = {
      {"an extra as the task", function() return emule.GetEd2kUrl(extra) end},
      {"a plain task as the Emule task", function() return emule.GetEd2kUrl(emule:GetBasedObject()) end},
      {"a detail as the extra", function() return extra.IsPartHashValid(detail) end},
    }
    for _, case in ipairs(wrong) do assert(not pcall(case[2]), case[1]) end
  )"), "");
}

}  // namespace
}  // namespace tessary::test
