/*
 * Checks that registering a message name gives an id that depends on the name alone, whichever
 * thread asks and however often. One test compares ids on a single thread, the other lets several
 * threads register the same names at once.
 */
#include "platform/message/RegisteredMessage.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/thread/Thread.h"

namespace tessary::platform {
namespace {

// Two modules that register one channel name must agree on its id, or the
// results posted by one are never drained by the other.
TEST(RegisteredMessageTest, OneStableIdPerNameFromC000) {
  UINT result = RegisterWindowMessage(u"OmbRel.Test.ResultMessage{0290}");
  UINT error = RegisterWindowMessage(u"OmbRel.Test.ErrorMessage{0290}");
  EXPECT_GE(result, 0xC000u);
  EXPECT_LE(result, 0xFFFFu);
  EXPECT_GE(error, 0xC000u);
  EXPECT_NE(result, error);
  EXPECT_EQ(RegisterWindowMessage(u"OmbRel.Test.ResultMessage{0290}"), result);
  // Names differing only in letter case share an id.
  EXPECT_EQ(RegisterWindowMessage(u"ombrel.test.resultmessage{0290}"), result);
  EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}

TEST(RegisteredMessageTest, ThreadsRegisteringAtOnceAgree) {
  constexpr int kThreads = 4;
  constexpr int kNames = 50;
  std::array<std::vector<UINT>, kThreads> seen;
  std::array<Thread, kThreads> threads;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_TRUE(threads[t].Start([&seen, t] {
      for (int n = 0; n < kNames; ++n) {
        // Two digits, so 7 becomes "07" and 37 becomes "37"; this holds for up to 100 names.
        std::u16string digits{static_cast<char16_t>(u'0' + n / 10), static_cast<char16_t>(u'0' + n % 10)};
        // Each thread appends only to its own vector, so no lock is needed, and the vectors are
        // read only after the joins.
        seen[t].push_back(RegisterWindowMessage(u"Name" + digits));
      }
    }));
  }
  for (Thread& thread : threads) {
    ASSERT_EQ(thread.Join(10000), JoinResult::kJoined);
  }
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
  }
  std::vector<UINT> sorted = seen[0];
  std::ranges::sort(sorted);
  // Sorting puts equal ids side by side, so finding no equal neighbours means that all 50 names
  // got different ids.
  EXPECT_EQ(std::ranges::adjacent_find(sorted), sorted.end());
}

}  // namespace
}  // namespace tessary::platform
