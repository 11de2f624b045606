/*
 * Checks how a task's download is split over its channels: stored sizes, measured speeds, change
 * bits, per-type details and the block list. The first tests use a bare channel info with no task
 * behind it. The refresh tests feed samples at ticks of a manual clock and then let Refresh divide
 * the task's speed. The later ones link a record, a main object and a full object, because size
 * getters need the task's total and must cope with the task going away. The last test covers the
 * stored byte form of block lists.
 */
#include "task/channel/CTaskChannelInfo.h"

#include <gtest/gtest.h>

#include "platform/com/ComObject.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskExtra.h"
#include "tessary/ResultCodes.h"
#include "tests/task/basic/TaskTestFixture.h"
#include "tests/task/main/MainTestTask.h"

namespace tessary::test {
namespace {

using namespace QzTessary;
using ChannelInfo = platform::ComObject<CTaskChannelInfo>;

// Uses EXPECT because ASSERT returns without a value and so works only in functions returning
// void.
platform::ComPtr<ChannelInfo> MakeInfo() {
  platform::ComPtr<ChannelInfo> info;
  EXPECT_EQ(ChannelInfo::Create(info), S_OK);
  return info;
}

// Reads one speed through a pointer to its getter. The start value 0xDEAD shows up in the
// comparison if a getter reports success without writing its result.
ULONG Speed(CTaskChannelInfo& info, HRESULT (ITaskChannelInfo::*getter)(ULONG*)) {
  ULONG value = 0xDEAD;
  EXPECT_EQ((info.*getter)(&value), S_OK);
  return value;
}

// The out variables start at values other than the expected ones where it matters (count 9, speed
// 1, size 1), so a getter that leaves them alone fails the test.
TEST(TaskChannelInfoTest, AnEmptyInfoHasNoBlocksAndOneDetailPerType) {
  auto info = MakeInfo();
  ULONG count = 9;
  ASSERT_EQ(info->GetBlockCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  ULONGLONG begin = 0, end = 0;
  ULONG channel = 0;
  EXPECT_EQ(info->GetBlockItem(0, &begin, &end, &channel), GEN_E_NOT_FOUND);
  // Index 0 does not exist here either, yet the answer is E_INVALIDARG and not GEN_E_NOT_FOUND:
  // the pointers are checked before the index.
  EXPECT_EQ(info->GetBlockItem(0, nullptr, &end, &channel), E_INVALIDARG);
  EXPECT_EQ(info->GetBlockCount(nullptr), E_INVALIDARG);
  // The error for a null pointer differs by method: E_INVALIDARG from the block getters, E_POINTER
  // from the size and counter getters. Callers can tell them apart, so keep each as it is.
  EXPECT_EQ(info->GetOfflineChannelDownloadSize(nullptr), E_POINTER);
  ITask* task = nullptr;
  EXPECT_EQ(info->GetTask(&task), S_OK);
  EXPECT_EQ(task, nullptr);
  ULONGLONG size = 0;
  EXPECT_EQ(info->GetOriginChannelDownloadSize(&size), KRN_E_OBJECT_DETACHED) << "no task to count against";

  platform::ComPtr<ITaskChannelDetail> first, second, other;
  ASSERT_EQ(info->TrackChannel(5, first.Out()), S_OK);
  ASSERT_EQ(info->TrackChannel(5, second.Out()), S_OK);
  ASSERT_EQ(info->TrackChannel(6, other.Out()), S_OK);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_NE(first.Get(), other.Get());
  ITaskChannelDetail* filled = first.Get();
  // The out pointer must be null on entry. Here it already points to a detail and is refused, so a
  // caller's held interface is not overwritten.
  EXPECT_EQ(info->TrackChannel(5, &filled), E_INVALIDARG);
  ULONG type = 0, speed = 1;
  ULONGLONG detailSize = 1;
  ASSERT_EQ(first->GetResourceType(&type), S_OK);
  EXPECT_EQ(type, 5u);
  ASSERT_EQ(first->GetDownloadSize(&detailSize), S_OK);
  ASSERT_EQ(first->GetDownloadSpeed(&speed), S_OK);
  EXPECT_EQ(detailSize, 0u) << "an unset size reads 0";
  EXPECT_EQ(speed, 0u);
}

// Each channel's size and speed carry their own bit; a view that listens for
// one channel must not miss it or hear another.
TEST(TaskChannelInfoTest, EachChannelChangeCarriesItsBit) {
  // Indexed by channel, where 0 is Origin, 1 CommonP2p and 2 CommonP2s. The bits do not follow
  // that order: channel 1 has 0x8 and channel 2 has 0x4, so a bit cannot be worked out by shifting
  // with the index.
  const uint32_t sizeBits[] = {0x2, 0x8, 0x4, 0x10, 0x20, 0x2000, 0x8000};
  const uint32_t speedBits[] = {0x100, 0x400, 0x200, 0x800, 0x1000, 0x4000, 0x10000};
  // Both arrays hold seven entries, so a channel added to kTaskChannelCount needs its two bits
  // added above, or the loop reads past their ends.
  for (size_t channel = 0; channel < kTaskChannelCount; ++channel) {
    SCOPED_TRACE(channel);
    auto info = MakeInfo();
    CTaskChannelInfo::Sizes sizes{};
    sizes[channel] = 100;
    uint32_t mask = 0;
    EXPECT_TRUE(info->SetDownloadSizes(sizes, mask));
    EXPECT_EQ(mask, sizeBits[channel]);
    mask = 0;
    // Storing the same sizes again is no change: the call answers false and sets no bit. The mask
    // is cleared first so that the earlier bit cannot hide a wrong one.
    EXPECT_FALSE(info->SetDownloadSizes(sizes, mask));
    EXPECT_EQ(mask, 0u);
    CTaskChannelInfo::Values speeds{};
    speeds[channel] = 7;
    info->SetSpeeds(speeds, mask);
    EXPECT_EQ(mask, speedBits[channel]);
  }
  auto info = MakeInfo();
  uint32_t mask = 0;
  // The first two counters are the servers, the other five the peers. Going from all zero to 1 and
  // 2 raises only the server bit 0x40; changing just the last entry to 9 then raises only the peer
  // bit 0x80.
  const uint32_t servers[7] = {1, 2, 0, 0, 0, 0, 0};
  info->SetCounters(servers, mask);
  EXPECT_EQ(mask, 0x40u);
  mask = 0;
  const uint32_t peers[7] = {1, 2, 0, 0, 0, 0, 9};
  info->SetCounters(peers, mask);
  EXPECT_EQ(mask, 0x80u);
  // Null counters leave the stored ones alone: the last peer value still reads 9 and the second
  // server value 2.
  info->SetCounters(nullptr, mask);
  ULONG a = 0, b = 0, c = 0, d = 0, e = 0;
  ASSERT_EQ(info->GetCommonP2pChannelPeerInfo(&a, &b, &c, &d, &e), S_OK);
  EXPECT_EQ(e, 9u);
  ASSERT_EQ(info->GetCommonP2sChannelServerInfo(&a, &b), S_OK);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(info->GetCommonP2pChannelPeerInfo(&a, &b, &c, &d, nullptr), E_POINTER);
}

// The installed manual clock drives GetTickCount, so the time between samples is exactly what a
// test advances. installed_ is declared after clock_ and so is destroyed before it.
class ChannelRefreshTest : public testing::Test {
 protected:
  platform::ManualClock clock_{100000};
  platform::ScopedClock installed_{clock_};
};

// The task's speed is shared out by the meters' speeds; a task speed of 0
// stops every channel, and says so for those that were moving.
TEST_F(ChannelRefreshTest, SharesTheTaskSpeedByTheMeters) {
  auto info = MakeInfo();
  // A meter needs a starting point: this sample of zeros is the base, and the next one, 1000 ms
  // later, gives the speeds.
  info->AddRunSamples({0, 0, 0, 0, 0, 0, 0}, GetTickCount());
  clock_.Advance(1000);
  info->AddRunSamples({3000, 1000, 0, 0, 0, 0, 0}, GetTickCount());
  uint32_t mask = 0;
  // The meters grew by 3000 and 1000, a ratio of 3 to 1. The task speed of 2000 is split the same
  // way: 2000 * 3000 / 4000 = 1500 and 2000 * 1000 / 4000 = 500.
  info->Refresh(2000, mask);
  EXPECT_EQ(Speed(*info, &ITaskChannelInfo::GetOriginChannelDownloadSpeed), 1500u);
  EXPECT_EQ(Speed(*info, &ITaskChannelInfo::GetCommonP2pChannelDownloadSpeed), 500u);
  EXPECT_EQ(mask, 0x100u | 0x400u);

  mask = 0;
  info->Refresh(0, mask);
  EXPECT_EQ(Speed(*info, &ITaskChannelInfo::GetOriginChannelDownloadSpeed), 0u);
  EXPECT_EQ(Speed(*info, &ITaskChannelInfo::GetCommonP2pChannelDownloadSpeed), 0u);
  EXPECT_EQ(mask, 0x100u | 0x400u) << "only the channels that were moving";

  // After a reset the first sample is below the all-ones base: no spike.
  info->Reset();
  info->AddRunSamples({5000, 0, 0, 0, 0, 0, 0}, GetTickCount());
  mask = 0;
  // One sample gives no measured speed, so Origin gets no share even though the task itself
  // reports 2000.
  info->Refresh(2000, mask);
  EXPECT_EQ(Speed(*info, &ITaskChannelInfo::GetOriginChannelDownloadSpeed), 0u);
}

// Details of resource types 5 and 6 run on CommonP2p and InnerNat: together
// they never exceed those channels' speed.
TEST_F(ChannelRefreshTest, DetailSpeedsOnOneChannelAreCappedByIt) {
  auto info = MakeInfo();
  platform::ComPtr<ITaskChannelDetail> five, six;
  ASSERT_EQ(info->TrackChannel(5, five.Out()), S_OK);
  ASSERT_EQ(info->TrackChannel(6, six.Out()), S_OK);
  void* raw = nullptr;
  // The detail answers IID_NULL with a pointer to its own class, which gives the test access to
  // AddSample. The cast from void* holds only for exactly that pointer type. five and six keep the
  // objects alive while the raw pointers are in use.
  ASSERT_EQ(five->QueryInterface(IID_NULL, &raw), S_OK);
  auto* fiveDetail = static_cast<CTaskChannelDetail*>(raw);
  ASSERT_EQ(six->QueryInterface(IID_NULL, &raw), S_OK);
  auto* sixDetail = static_cast<CTaskChannelDetail*>(raw);

  // The tick is read before the clock moves, so each sample below can be given its own time in any
  // order of calls.
  const uint32_t start = GetTickCount();
  clock_.Advance(1000);
  const uint32_t now = GetTickCount();
  info->AddRunSamples({0, 0, 0, 0, 0, 0, 0}, start);
  info->AddRunSamples({0, 200, 0, 0, 0, 0, 0}, now);
  fiveDetail->AddSample(0, start);
  fiveDetail->AddSample(300, now);
  sixDetail->AddSample(0, start);
  sixDetail->AddSample(100, now);
  uint32_t mask = 0;
  // Only CommonP2p moved, so it gets the whole 200. The details measured 300 and 100, together
  // 400, twice what the channel carries; both are scaled by 200 / 400, which gives 150 and 50 and
  // keeps their ratio.
  info->Refresh(200, mask);
  EXPECT_EQ(Speed(*info, &ITaskChannelInfo::GetCommonP2pChannelDownloadSpeed), 200u);
  ULONG speed = 0;
  ASSERT_EQ(five->GetDownloadSpeed(&speed), S_OK);
  EXPECT_EQ(speed, 150u);
  ASSERT_EQ(six->GetDownloadSpeed(&speed), S_OK);
  EXPECT_EQ(speed, 50u);
}

class ChannelInfoOfTaskTest : public TaskTestFixture {
 protected:
  // The base set-up must run first, as it creates basic_ and readies taskMgr_. The objects are
  // then linked from the record down to the main and the full object.
  void SetUp() override {
    TaskTestFixture::SetUp();
    main_ = new MainTestTask;
    main_->SetTaskMgr(&taskMgr_);
    basic_->SetMain(main_);
    extra_ = new TestTaskExtra;
    main_->SetExtra(extra_);
    extra_->SetMain(main_);
  }
  // Plain pointers without a reference of their own: once basic_ lets go of the main object,
  // neither may be used.
  MainTestTask* main_ = nullptr;    // held by basic_
  TestTaskExtra* extra_ = nullptr;  // held by main_
};

// Bytes that no channel accounts for belong to Origin for an origin-only
// task, to CommonP2p for every other one.
TEST_F(ChannelInfoOfTaskTest, UnattributedBytesGoToTheChannelTheTaskUses) {
  platform::ComPtr<ITaskChannelInfo> info;
  ASSERT_EQ(extra_->GetChannelInfoImpl(info.Out()), S_OK);
  uint32_t mask = 0;
  extra_->GetChannelInfoObject()->SetDownloadSizes({100, 200, 300, 0, 0, 0, 0}, mask);
  // The channels account for 100 + 200 + 300 = 600 of 1000 bytes. The remaining 400 go to
  // CommonP2p, 200 + 400 = 600. The total is set after the sizes, so the getters must work out the
  // excess on reading.
  main_->data.TotalReceiveValidSize = 1000;
  ULONGLONG origin = 0, p2p = 0, p2s = 0;
  ASSERT_EQ(info->GetOriginChannelDownloadSize(&origin), S_OK);
  ASSERT_EQ(info->GetCommonP2pChannelDownloadSize(&p2p), S_OK);
  ASSERT_EQ(info->GetCommonP2sChannelDownloadSize(&p2s), S_OK);
  EXPECT_EQ(origin, 100u);
  EXPECT_EQ(p2p, 600u);
  EXPECT_EQ(p2s, 300u);

  // Nothing is stored anew; the flag alone moves the 400 bytes, so Origin reads 100 + 400 = 500
  // and CommonP2p falls back to its own 200.
  extra_->originOnly = true;
  ASSERT_EQ(info->GetOriginChannelDownloadSize(&origin), S_OK);
  ASSERT_EQ(info->GetCommonP2pChannelDownloadSize(&p2p), S_OK);
  EXPECT_EQ(origin, 500u);
  EXPECT_EQ(p2p, 200u);

  // A total of 10 is less than the 600 accounted for. Subtracting these unsigned values unchecked
  // would wrap to a huge excess.
  main_->data.TotalReceiveValidSize = 10;
  ASSERT_EQ(info->GetOriginChannelDownloadSize(&origin), S_OK);
  EXPECT_EQ(origin, 100u) << "no excess when the channels account for more";

  // All bits set is -1 when taken as a signed 64-bit value.
  extra_->GetChannelInfoObject()->SetDownloadSizes({0, 0, ~uint64_t{0}, 0, 0, 0, 0}, mask);
  ASSERT_EQ(info->GetCommonP2sChannelDownloadSize(&p2s), S_OK);
  EXPECT_EQ(p2s, 0u) << "a negative stored size reads 0";

  platform::ComPtr<ITask> task;
  ASSERT_EQ(info->GetTask(task.Out()), S_OK);
  EXPECT_EQ(task.Get(), static_cast<ITask*>(main_));
}

// The channel info does not keep its task alive (that would be a cycle
// through the full object); a client holding it past the task sees no task.
TEST_F(ChannelInfoOfTaskTest, AChannelInfoKeptPastItsTaskIsDetached) {
  platform::ComPtr<ITaskChannelInfo> info;
  ASSERT_EQ(extra_->GetChannelInfoImpl(info.Out()), S_OK);
  EXPECT_EQ(main_->GetRefCount(), 1u) << "only the record holds the main object";
  // Drops the last reference to the main object, so main_ and extra_ must not be touched from here
  // on; info is the only object the test still holds.
  basic_->SetMain(nullptr);
  basic_.Reset();
  ITask* task = nullptr;
  EXPECT_EQ(info->GetTask(&task), S_OK);
  EXPECT_EQ(task, nullptr);
  ULONGLONG size = 0;
  EXPECT_EQ(info->GetCommonP2pChannelDownloadSize(&size), KRN_E_OBJECT_DETACHED);
}

// A block list read at load waits for the channel info and goes to it; a
// re-download's reset empties it.
TEST_F(ChannelInfoOfTaskTest, TheLoadedBlockListReachesTheChannelInfo) {
  const std::vector<TaskBlockItem> blocks = {{0, 100, 0}, {100, 250, 6}};
  // Set before anyone has asked for the channel info, so the list has to be kept by the full
  // object and handed over when GetChannelInfoImpl is called. GetBlockList must give the same
  // answer in both states.
  extra_->SetLoadedBlockList(blocks);
  EXPECT_EQ(extra_->GetBlockList(), blocks);
  platform::ComPtr<ITaskChannelInfo> info;
  ASSERT_EQ(extra_->GetChannelInfoImpl(info.Out()), S_OK);
  ULONG count = 0;
  ASSERT_EQ(info->GetBlockCount(&count), S_OK);
  ASSERT_EQ(count, 2u);
  ULONGLONG begin = 0, end = 0;
  ULONG channel = 0;
  ASSERT_EQ(info->GetBlockItem(1, &begin, &end, &channel), S_OK);
  EXPECT_EQ(begin, 100u);
  EXPECT_EQ(end, 250u);
  EXPECT_EQ(channel, 6u);
  extra_->ResetStatistics();
  EXPECT_TRUE(extra_->GetBlockList().empty());
}

// Stored block lists are outside input: any bad record drops the list.
TEST(TaskBlockListTest, StoredListsRoundTripAndBadOnesAreDropped) {
  const std::vector<TaskBlockItem> good = {{0, 10, 0}, {10, 4000000000ull, 6}};
  const std::vector<uint8_t> blob = WriteTaskBlockList(good);
  // A record takes 24 bytes: begin at 0, end at 8, channel at 16. Two make 48, and the second
  // record's channel sits at 24 + 16 = 40. The end of 4000000000 does not fit a signed 32-bit
  // value, so the round trip would show a cut to that width.
  ASSERT_EQ(blob.size(), 48u);
  EXPECT_EQ(blob[8], 10u) << "end, little-endian, at byte 8";
  EXPECT_EQ(blob[40], 6u) << "channel of the second record at byte 16 of it";
  EXPECT_EQ(ReadTaskBlockList(blob), good);

  struct Case {
    const char* label;
    std::vector<TaskBlockItem> blocks;
    size_t cut;
    size_t expected;
  };
  // One bad record costs the whole list, even when the one before it is good. A short tail is
  // different: two records less 5 bytes leave 43, so the first 24 are read and the other 19
  // ignored. Channel 7 is the first value past the seven channels 0 to 6.
  const Case cases[] = {
      {"a channel above 6", {{0, 10, 0}, {10, 20, 7}}, 0, 0},
      {"an empty block", {{0, 10, 1}, {10, 10, 1}}, 0, 0},
      {"a block ending before it begins", {{50, 10, 1}}, 0, 0},
      {"a short tail is not read", {{0, 10, 1}, {10, 20, 2}}, 5, 1},
      {"nothing stored", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = WriteTaskBlockList(c.blocks);
    // cut must not exceed the written size, since the unsigned subtraction would wrap and ask for
    // a huge buffer; the empty case therefore cuts 0.
    bytes.resize(bytes.size() - c.cut);
    EXPECT_EQ(ReadTaskBlockList(bytes).size(), c.expected);
  }
}

}  // namespace
}  // namespace tessary::test
