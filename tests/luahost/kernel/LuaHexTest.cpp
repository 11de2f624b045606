// Hash texts from scripts into bytes.

#include <cstring>

#include <gtest/gtest.h>

#include "luahost/method/LuaHex.h"

namespace tessary::test {
namespace {

TEST(LuaHexToBytesTest, DecodesPairsAndRefusesWhatIsNotAWholeHexText) {
  struct Case {
    const char* label;
    const char* text;
    size_t capacity;
    int result;
    const char* bytes;  // the bytes written, as hex for comparison of the first `result` ones
  };
  const Case cases[] = {
      {"both cases", "0aFf10", 3, 3, "\x0a\xff\x10"},
      {"empty", "", 0, 0, ""},
      {"odd length", "abc", 4, -1, ""},
      {"capacity below half the length", "aabb", 1, -1, ""},
      {"a bad digit ends with the bytes before it written", "aazz", 2, -1, "\xaa"},
  };
  for (const Case& c : cases) {
    BYTE out[8] = {};
    EXPECT_EQ(luahost::LuaHexToBytes(c.text, static_cast<int>(std::strlen(c.text)), out, c.capacity), c.result)
        << c.label;
    EXPECT_EQ(std::memcmp(out, c.bytes, std::strlen(c.bytes)), 0) << c.label;
  }
  EXPECT_EQ(luahost::LuaHexToBytes("aa", 2, nullptr, 4), -1);
}

}  // namespace
}  // namespace tessary::test
