// The VIP resource classes over the real description bags: what a script
// sets is what it reads back through the read object, ids keep their 64
// bits, and the peer id's bytes and default survive the trip.

#include <gtest/gtest.h>

#include "luahost/frame/LuaClassNames.h"
#include "platform/com/ComPtr.h"
#include "taskmgr/info/CVipPeerInfoSetting.h"
#include "taskmgr/info/CVipServerInfoSetting.h"
#include "tests/luahost/types/LuaTypesFixture.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

class VipResourceClassesTest : public LuaTypesFixture<::testing::Test> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    platform::ComPtr<IVipServerInfoSetting> server;
    ASSERT_EQ(QzTessary::CVipServerInfoSetting::CreateInstance(server.Out()), S_OK);
    SetGlobal("server", names::kVipServerInfo, server.Get());
    platform::ComPtr<IVipPeerInfoSetting> peer;
    ASSERT_EQ(QzTessary::CVipPeerInfoSetting::CreateInstance(peer.Out()), S_OK);
    SetGlobal("peer", names::kVipPeerInfo, peer.Get());
  }
};

// Guards against a setter that never reaches the bag, a 64-bit id cut to 32
// bits, and unset fields read as set.
TEST_F(VipResourceClassesTest, WhatIsSetIsReadBack) {
  EXPECT_EQ(Run(R"(
    local hrId, unset = peer:GetRemoteTaskId()
    assert(hrId == -2147467259 and unset == 0, "an unset remote id")
    assert(select("#", peer:GetPeerId()) == 1, "an unset peer id")
    local s = server:GetDerivedObject()
    assert(s:SetUrl("http://vip.invalid/f") == 0 and s:SetResourceType(3) == 0 and s:SetUserAgent() == 0)
    assert(select(2, server:GetUrl()) == "http://vip.invalid/f" and select(2, server:GetResourceType()) == 3)
    assert(select(2, s:GetBasedObject():GetUserAgent()) == "", "an absent agent is empty")
    local p = peer:GetDerivedObject()
    assert(p:SetRemoteTaskId(2^40 + 5) == 0 and select(2, peer:GetRemoteTaskId()) == 2^40 + 5, "a 64-bit id")
    assert(p:SetRemoteTaskId(-1) == 0 and select(2, peer:GetRemoteTaskId()) > 1.8e19, "all bits set")
    assert(p:SetTcpPort(65535) == 0 and select(2, peer:GetTcpPort()) == 65535)
    assert(not pcall(p.SetTcpPort, p, 65536), "a port out of range")
    assert(p:SetUploadResourceType("x") == 0 and select(2, peer:GetUploadResourceType()) == 0, "lenient")
    assert(p:SetAuthentication() == 0 and select(2, peer:GetAuthentication()) == "")
    assert(p:SetAuthentication("user:pw") == 0 and select(2, peer:GetAuthentication()) == "user:pw")
    assert(not pcall(s.SetUrl, p, "x"), "a peer setting as a server setting")
  )"), "");
}

// Guards against a short id sent as garbage and a long one cut at a zero.
TEST_F(VipResourceClassesTest, PeerIdsKeepSixteenBytesOrTheDefault) {
  EXPECT_EQ(Run(R"(
    local p = peer:GetDerivedObject()
    local cases = {
      {"fifteen bytes give the default", string.rep("a", 15), string.rep("0", 16)},
      {"sixteen bytes are the id", "0123456789ABCDEF", "0123456789ABCDEF"},
      {"longer texts keep their first sixteen", "0123456789ABCDEFGH", "0123456789ABCDEF"},
    }
    for _, case in ipairs(cases) do
      assert(p:SetPeerId(case[2]) == 0, case[1])
      local hr, id = peer:GetPeerId()
      assert(hr == 0 and id == case[3], case[1] .. ": " .. tostring(id))
    end
  )"), "");
}

}  // namespace
}  // namespace tessary::test
