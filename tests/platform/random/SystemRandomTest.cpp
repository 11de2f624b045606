#include "platform/random/SystemRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tessary::platform {
namespace {

TEST(SystemRandomTest, EveryCallGivesOtherBytes) {
  std::array<uint8_t, 32> first{};
  std::array<uint8_t, 32> second{};
  ASSERT_TRUE(FillRandomBytes(first.data(), first.size()));
  ASSERT_TRUE(FillRandomBytes(second.data(), second.size()));
  EXPECT_NE(first, second);
  EXPECT_NE(first, (std::array<uint8_t, 32>{}));
}

// getrandom may return fewer bytes than asked for large requests; the tail
// of the buffer must not be left as it was.
TEST(SystemRandomTest, FillsALargeBufferToTheEnd) {
  std::vector<uint8_t> buffer(4 << 20, 0);
  ASSERT_TRUE(FillRandomBytes(buffer.data(), buffer.size()));
  auto tail = buffer.end() - 64;
  EXPECT_TRUE(std::any_of(tail, buffer.end(), [](uint8_t b) { return b != 0; }));
  EXPECT_TRUE(FillRandomBytes(nullptr, 0));
}

}  // namespace
}  // namespace tessary::platform
