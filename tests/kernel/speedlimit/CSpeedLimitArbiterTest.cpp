/*
 * Drives the arbiter against an engine that merely records its calls, and checks which list wins,
 * what is sent and when a request ends. Requests enter through AddRequest, the arbiter settles on
 * one list, and that list's limits appear in the recorder. Time comes from a manual clock
 * installed for the fixture's life: a test advances it, calls Apply and then takes the calls made
 * since the last look.
 */
#include "kernel/speedlimit/CSpeedLimitArbiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"

namespace tessary::test {
namespace {

using QzTessary::CSpeedLimitArbiter;
using QzTessary::SpeedLimitState;

// One all-ones value means no limit, no duration or no list, depending on the argument it is
// passed as.
constexpr uint32_t kNone = CSpeedLimitArbiter::kNone;

// Records the engine calls as "d<KB/s>" and "u<KB/s>", in their order.
struct RecordingEngine final : QzTessary::CSpeedLimitEngine {
  void SetDownloadSpeedLimit(uint32_t value) override { calls.push_back("d" + std::to_string(value)); }
  void SetUploadSpeedLimit(uint32_t value) override { calls.push_back("u" + std::to_string(value)); }
  // Hands over the calls and leaves the vector empty, so the next check sees just what was sent
  // after this one.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class SpeedLimitArbiterTest : public testing::Test {
 protected:
  // Upload comes before download here, the reverse of the order in which the engine is called.
  // With the default duration the request has no end, which is why the handle pointer must be
  // given.
  uint32_t Request(uint32_t list, uint32_t first, uint32_t second, uint32_t duration = kNone) {
    uint32_t handle = 0;
    EXPECT_EQ(arbiter_.AddRequest(list, first, second, FALSE, duration, &handle), S_OK);
    return handle;
  }
  void Permanent(uint32_t list, uint32_t first, uint32_t second) {
    EXPECT_EQ(arbiter_.AddRequest(list, first, second, TRUE, kNone, nullptr), S_OK);
  }

  // A few seconds before the 32-bit tick wraps, so that expiries cross it.
  platform::ManualClock clock_{0xFFFFFFFFull - 1500};
  // Members are destroyed in reverse order, so the arbiter goes before the engine it refers to,
  // and the clock outlasts its installation.
  platform::ScopedClock installed_{clock_};
  RecordingEngine engine_;
  CSpeedLimitArbiter arbiter_{engine_};
};

TEST_F(SpeedLimitArbiterTest, TheWinningListsLimitsReachTheEngineDownloadFirst) {
  struct Case {
    const char* label;
    std::vector<std::array<uint32_t, 3>> requests;  // list, first (upload), second (download)
    uint32_t winner;
    Calls lastCalls;  // what the last request sent
  };
  // Each limit has its own minimum: in the first case upload comes from the second request (524288
  // / 1024 = 512) and download from the first (204800 / 1024 = 200). All ones shifted right by 10
  // gives 4194303, whereas list 1 sends all ones unshifted.
  const Case cases[] = {
      {"the lowest limits of list 0, in kilobytes",
       {{0, 1048576, 204800}, {0, 524288, 409600}}, 0, {"d200", "u512"}},
      {"no limit on list 0 is all ones shifted", {{0, kNone, kNone}}, 0, {"d4194303", "u4194303"}},
      {"list 1 lifts the limits", {{1, 1000, 1000}}, 1, {"d4294967295", "u4294967295"}},
      {"any other list caps at 60 and 10", {{3, kNone, kNone}}, 3, {"d60", "u10"}},
      {"list 7 comes before list 0", {{7, kNone, kNone}, {0, 2048, 2048}}, 7, {}},
      {"list 2 comes after list 3", {{3, 0, 0}, {2, 0, 0}}, 3, {}},
      {"list 5 comes before list 6", {{6, 0, 0}, {5, 0, 0}}, 5, {"d60", "u10"}},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    CSpeedLimitArbiter arbiter(engine);
    for (auto [list, first, second] : c.requests) {
      // Clearing before each request keeps just the last one's calls; an empty expectation
      // therefore says that the last request left the applied result alone.
      engine.calls.clear();
      uint32_t handle = 0;
      ASSERT_EQ(arbiter.AddRequest(list, first, second, FALSE, kNone, &handle), S_OK) << c.label;
    }
    EXPECT_EQ(engine.calls, c.lastCalls) << c.label;
    EXPECT_EQ(arbiter.LastApplied().list, c.winner) << c.label;
  }
}

TEST_F(SpeedLimitArbiterTest, AnEarlierListBeatsThePermanentSetting) {
  Permanent(0, 4096, 8192);
  EXPECT_EQ(engine_.Take(), (Calls{"d8", "u4"}));
  EXPECT_EQ(arbiter_.LastApplied().permanent, 1u);
  Request(5, kNone, kNone);
  // List 5 sends its fixed 60 and 10 although the request itself names no limits.
  EXPECT_EQ(engine_.Take(), (Calls{"d60", "u10"}));
  EXPECT_EQ(arbiter_.LastApplied().list, 5u);
  EXPECT_EQ(arbiter_.LastApplied().permanent, 0u);
}

TEST_F(SpeedLimitArbiterTest, UnchangedResultsAreNotResentUnlessForced) {
  Request(0, 1024, 1024);
  Request(0, 2048, 2048);  // does not lower either limit
  EXPECT_EQ(engine_.Take(), (Calls{"d1", "u1"}));
  arbiter_.Apply(FALSE);
  EXPECT_TRUE(engine_.Take().empty());
  arbiter_.Apply(TRUE);  // an engine restart
  EXPECT_EQ(engine_.Take(), (Calls{"d1", "u1"}));
}

TEST_F(SpeedLimitArbiterTest, NothingIsSentWhileNoListWins) {
  // Even a forced Apply has no values to send when no list wins.
  arbiter_.Apply(TRUE);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(arbiter_.Evaluate().list, kNone);
  EXPECT_EQ(arbiter_.LastApplied().list, kNone);
}

// Across the wrap of the 32-bit tick an unsigned "expiry <= now" test ends a
// request at once (its expiry wrapped to a small value) or keeps one alive for
// 49 days (the tick wrapped under it).
TEST_F(SpeedLimitArbiterTest, RequestsExpireAfterTheirDurationAcrossTheTickWrap) {
  Permanent(4, kNone, kNone);
  engine_.Take();
  uint32_t shortOne = Request(0, 1024 * 100, kNone, 1000);
  // The start tick is 1500 below 0xFFFFFFFF, so adding 3000 wraps to 1499, while the short
  // request's end stays 500 below the top.
  uint32_t longOne = Request(0, 1024 * 300, kNone, 3000);  // expiry after the wrap
  EXPECT_EQ(engine_.Take(), (Calls{"d4194303", "u100"}));
  SpeedLimitState state;
  ASSERT_TRUE(arbiter_.QueryRequest(longOne, &state));
  EXPECT_LT(state.expiry, 2000u) << "the expiry tick itself has wrapped";
  // Evaluate reports the end of the short request, which also supplies the winning upload limit.
  EXPECT_EQ(arbiter_.Evaluate().expiry, static_cast<uint32_t>(0xFFFFFFFFull - 1500 + 1000));

  clock_.Advance(999);
  arbiter_.Apply(FALSE);
  EXPECT_TRUE(engine_.Take().empty()) << "not yet expired";
  clock_.Advance(1);  // 1000 ms: the short request ends
  arbiter_.Apply(FALSE);
  EXPECT_EQ(engine_.Take(), (Calls{"d4194303", "u300"}));
  EXPECT_FALSE(arbiter_.QueryRequest(shortOne, &state));
  EXPECT_EQ(arbiter_.RemoveRequest(shortOne), S_FALSE) << "an expired handle is unknown";

  // 1000 + 1999 = 2999 ms since the start, one short of the long request's 3000.
  clock_.Advance(1999);  // the tick has wrapped meanwhile
  arbiter_.Apply(FALSE);
  EXPECT_TRUE(engine_.Take().empty());
  clock_.Advance(1);
  arbiter_.Apply(FALSE);
  EXPECT_EQ(engine_.Take(), (Calls{"d60", "u10"})) << "the permanent setting's list 4 wins again";
  EXPECT_FALSE(arbiter_.QueryRequest(longOne, &state));
}

TEST_F(SpeedLimitArbiterTest, ARequestWithoutExpiryLastsUntilCancelled) {
  uint32_t handle = Request(0, 2048, 2048);
  clock_.Advance(0xF0000000ull);  // most of a wrap
  arbiter_.Apply(FALSE);
  SpeedLimitState state;
  ASSERT_TRUE(arbiter_.QueryRequest(handle, &state));
  // An expiry of kNone is a marker and not a tick, so the elapsed time is not compared with it.
  EXPECT_EQ(state, (SpeedLimitState{0, 2048, 2048, kNone, 0}));
  engine_.Take();
  EXPECT_EQ(arbiter_.RemoveRequest(handle), S_OK);
  EXPECT_EQ(arbiter_.RemoveRequest(handle), S_FALSE);
  EXPECT_EQ(arbiter_.Evaluate().list, kNone);
}

TEST_F(SpeedLimitArbiterTest, ThePermanentSettingCanBeQueriedButNotCancelled) {
  Permanent(6, 100, 200);
  uint32_t handle = arbiter_.PermanentHandle();
  SpeedLimitState state;
  ASSERT_TRUE(arbiter_.QueryRequest(handle, &state));
  EXPECT_EQ(state, (SpeedLimitState{6, 100, 200, kNone, 1}));
  EXPECT_EQ(arbiter_.RemoveRequest(handle), E_FAIL);
  EXPECT_TRUE(arbiter_.QueryRequest(handle, &state));
  // For the permanent setting kNone is a valid list that clears the choice; an ordinary request
  // with it is refused.
  Permanent(kNone, 0, 0);  // no list chosen any more
  EXPECT_EQ(arbiter_.Evaluate().list, kNone);
}

// A list number outside 0-7 would index past the eight lists.
TEST_F(SpeedLimitArbiterTest, ListNumbersAndUncancellableRequestsAreRefused) {
  // An arbitrary starting value, which shows later that refused calls leave the caller's handle
  // untouched.
  uint32_t handle = 77;
  struct Case {
    const char* label;
    uint32_t list;
    BOOL permanent;
    uint32_t duration;
    uint32_t* handle;
  };
  const Case cases[] = {
      {"request on list 8", 8, FALSE, 1000, &handle},
      {"request on list all ones", kNone, FALSE, 1000, &handle},
      {"permanent on list 8", 8, TRUE, kNone, nullptr},
      {"endless request nobody could cancel", 0, FALSE, kNone, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arbiter_.AddRequest(c.list, 1, 1, c.permanent, c.duration, c.handle), E_INVALIDARG)
        << c.label;
  }
  EXPECT_EQ(handle, 77u);
  EXPECT_EQ(arbiter_.Permanent().list, kNone);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(arbiter_.AddRequest(0, 1, 1, FALSE, 5000, nullptr), S_OK) << "an expiring one may go unnamed";
}

}  // namespace
}  // namespace tessary::test
