// Hash texts from scripts into bytes, and bytes into texts for scripts.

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

// Guards against lower-case digits, a byte's halves swapped, and a text
// for bytes that are not there.
TEST(LuaBytesToHexTest, TwoUpperCaseDigitsPerByteHighHalfFirst) {
  const BYTE bytes[] = {0x0A, 0xF1, 0x00, 0xFF};
  EXPECT_EQ(luahost::LuaBytesToHex(bytes, sizeof bytes), "0AF100FF");
  EXPECT_EQ(luahost::LuaBytesToHex(bytes, 0), "");
  EXPECT_EQ(luahost::LuaBytesToHex(nullptr, 4), "");
}

TEST(IsHexTextTest, AcceptsOnlyWholePairsOfDigits) {
  struct Case {
    const char* text;
    bool hex;
  };
  const Case cases[] = {{"0aFf", true}, {"", false}, {"0a1", false}, {"0g", false}, {" 0", false}};
  for (const Case& c : cases) EXPECT_EQ(luahost::IsHexText(c.text, std::strlen(c.text)), c.hex) << c.text;
}

}  // namespace
}  // namespace tessary::test
