// The channel classes over a real task's channel info: the figures of a
// task that received nothing, the value counts of the multi-value getters,
// and tracked channels as separate objects over one detail.

#include <gtest/gtest.h>

#include "luahost/frame/LuaClassNames.h"
#include "task/channel/ITaskChannelInfo.h"
#include "tests/luahost/types/LuaTypesFixture.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

class ChannelClassesTest : public LuaTypesFixture<BtTaskFixture> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    QzTessary::CBtTask* task = NewTask(SingleTorrent("one.bin", 1000), {0});
    ASSERT_NE(task, nullptr);
    platform::ComPtr<ITaskChannelInfo> info;
    ASSERT_EQ(static_cast<IBtTaskExtra*>(&ExtraOf(task))->GetChannelInfo(info.Out()), S_OK);
    ASSERT_TRUE(info);
    SetGlobal("channels", names::kTaskChannelInfo, info.Get());
  }
};

// Guards against a getter whose value count changes with its result, a
// tracked channel answered as an unrelated detail, and the task lost on the
// way back.
TEST_F(ChannelClassesTest, FiguresTrackedChannelsAndTheTask) {
  EXPECT_EQ(Run(R"(
    local hr, task = channels:GetTask()
    assert(hr == 0 and #select(2, task:GetSavePath()) > 0, "the task")
    assert(select(2, channels:GetBlockCount()) == 0)
    local item = {channels:GetBlockItem(0)}
    assert(#item == 4 and item[1] < 0 and item[2] == 0 and item[3] == 0 and item[4] == 0, "an index at the count")
    assert(select(2, channels:GetOriginChannelDownloadSize()) == 0)
    assert(select(2, channels:GetVipChannelDownloadSpeed()) == 0)
    local peers = select("#", channels:GetCommonP2pChannelPeerInfo())
    assert(peers == 6 or (peers == 1 and channels:GetCommonP2pChannelPeerInfo() < 0), "peer info " .. peers)
    local servers = select("#", channels:GetCommonP2sChannelServerInfo())
    assert(servers == 3 or servers == 1, "server info " .. servers)
    local hr1, first = channels:TrackChannel(2)
    local hr2, second = channels:TrackChannel(2)
    assert(hr1 >= 0 and hr2 >= 0 and first and second and first ~= second, "two objects")
    assert(select(2, first:GetResourceType()) == 2 and select(2, second:GetResourceType()) == 2)
    assert(select(2, first:GetDownloadSize()) == 0 and select(2, first:GetDownloadSpeed()) == 0)
    assert(not pcall(channels.GetBlockCount, first), "a detail is no channel info")
    assert(not pcall(first.GetResourceType, channels), "a channel info is no detail")
  )"), "");
}

}  // namespace
}  // namespace tessary::test
