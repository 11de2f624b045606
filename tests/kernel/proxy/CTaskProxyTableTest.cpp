#include "kernel/proxy/CTaskProxyTable.h"

#include <gtest/gtest.h>

#include "tessary/ResultCodes.h"
#include "tests/kernel/proxy/ProxyTestSupport.h"

namespace tessary::test {
namespace {

class TaskProxyTableTest : public testing::Test {
 protected:
  RecordingEngineProxy engine_;
  FakeProxyDriver driver_{7};
  CTaskProxyTable table_{&driver_, engine_.setting};
};

TEST_F(TaskProxyTableTest, SetAndGetByChannelBits) {
  auto socks = MakeProxy(1, u"s", 1080);
  EXPECT_EQ(table_.SetProxy(0x4 | 0x10, socks.Get()), S_OK);
  EXPECT_EQ(table_.SetProxy(0x4, socks.Get()), S_FALSE) << "the same proxy again changes nothing";
  EXPECT_EQ(table_.GetProxy(0x4 | 0x1), nullptr) << "the lowest bit's entry, even when empty";
  ASSERT_NE(table_.GetProxy(0x10 | 0x200), nullptr);
  EXPECT_NE(table_.GetProxy(0x10), static_cast<IProxyInfo*>(socks.Get())) << "entries are copies";
  EXPECT_EQ(table_.GetProxy(0x400), nullptr) << "no bit below 1 << 10";
  EXPECT_EQ(table_.GetProxy(0), nullptr);
  EXPECT_EQ(table_.SetProxy(0x400, socks.Get()), S_FALSE) << "bits beyond the table are ignored";
}

TEST_F(TaskProxyTableTest, ClearingReportsAChangeOnlyWhereAProxyWas) {
  auto http = MakeProxy(2, u"h", 80);
  ASSERT_EQ(table_.SetProxy(0x1, http.Get()), S_OK);
  EXPECT_EQ(table_.SetProxy(0x2, nullptr), S_FALSE) << "clearing a null entry";
  EXPECT_EQ(table_.SetProxy(0x1, nullptr), S_OK);
  ASSERT_NE(table_.Entry(0), nullptr);
  EXPECT_EQ(table_.Entry(0)->Type(), 0u);
  EXPECT_EQ(table_.SetProxy(0x1, nullptr), S_FALSE) << "type 0 and null are the same";
}

TEST_F(TaskProxyTableTest, TheFirstChannelsProxyReachesTheEngineAsItsType) {
  struct Case {
    const char* label;
    ULONG type;
    int32_t engineType;
  };
  for (Case c : {Case{"SOCKS", 1, 1}, Case{"HTTP", 2, 2}, Case{"FTP", 3, 0}, Case{"none", 0, 0}}) {
    engine_.posts.clear();
    auto proxy = MakeProxy(c.type, u"srv", 3128, u"u", u"p");
    table_.SetProxy(0x1, proxy.Get());
    ASSERT_EQ(table_.ApplyToEngine(), S_OK) << c.label;
    ASSERT_EQ(engine_.posts.size(), 1u) << c.label;
    EXPECT_EQ(engine_.posts[0].type, c.engineType) << c.label;
    EXPECT_EQ(engine_.posts[0].server, u"srv") << c.label;
    EXPECT_EQ(engine_.posts[0].port, 3128) << c.label;
  }
}

TEST_F(TaskProxyTableTest, WithoutAnEntryTheEngineIsToldNoProxy) {
  ASSERT_EQ(table_.ApplyToEngine(), S_OK);
  ASSERT_EQ(engine_.posts.size(), 1u);
  EXPECT_EQ(engine_.posts[0], ie_proxy_info());
}

TEST_F(TaskProxyTableTest, NothingIsPostedForABadTypeOrWithoutAnEngineTask) {
  auto bad = MakeProxy(7, u"s", 1);
  table_.SetProxy(0x1, bad.Get());
  EXPECT_EQ(table_.ApplyToEngine(), E_FAIL);
  driver_.engineTaskId = kNoEngineTaskId;
  EXPECT_EQ(table_.ApplyToEngine(), S_FALSE);
  EXPECT_TRUE(engine_.posts.empty());
}

// The engine has one proxy: a second task may not silently take it over,
// nor run unknowingly through the first task's proxy.
TEST_F(TaskProxyTableTest, OneTasksProxyNeverSilentlyBecomesAnothers) {
  auto mine = MakeProxy(2, u"corp", 8080, u"alice", u"pw");
  table_.SetProxy(0x1, mine.Get());
  ASSERT_EQ(table_.ApplyToEngine(), S_OK);

  FakeProxyDriver otherDriver{8};
  auto other = std::make_unique<CTaskProxyTable>(&otherDriver, engine_.setting);
  EXPECT_EQ(other->ApplyToEngine(), KRN_E_INVALID_STATE) << "no proxy differs from the engine's";
  auto theirs = MakeProxy(1, u"socks", 1080);
  other->SetProxy(0x1, theirs.Get());
  EXPECT_EQ(other->ApplyToEngine(), KRN_E_INVALID_STATE);
  EXPECT_EQ(engine_.posts.size(), 1u) << "a refused proxy is not posted";

  // A task with the same proxy shares it.
  FakeProxyDriver sameDriver{9};
  CTaskProxyTable same(&sameDriver, engine_.setting);
  same.SetProxy(0x1, mine.Get());
  EXPECT_EQ(same.ApplyToEngine(), S_OK);

  // Once both holders let go, the other task's proxy is granted.
  table_.OnEngineTaskDeleted();
  EXPECT_EQ(other->ApplyToEngine(), KRN_E_INVALID_STATE) << "the third task still holds it";
  same.OnEngineTaskDeleted();
  EXPECT_EQ(other->ApplyToEngine(), S_OK);
  EXPECT_EQ(engine_.posts.back().server, u"socks");

  // A table that goes away lets go too.
  other.reset();
  EXPECT_EQ(table_.ApplyToEngine(), S_OK);
  EXPECT_EQ(engine_.posts.back().server, u"corp");
}

TEST_F(TaskProxyTableTest, AnEngineResetEndsEveryHold) {
  auto mine = MakeProxy(2, u"corp", 8080);
  table_.SetProxy(0x1, mine.Get());
  ASSERT_EQ(table_.ApplyToEngine(), S_OK);
  engine_.setting.Reset();
  FakeProxyDriver otherDriver{8};
  CTaskProxyTable other(&otherDriver, engine_.setting);
  EXPECT_EQ(other.ApplyToEngine(), S_OK);
}

}  // namespace
}  // namespace tessary::test
