// The search-text parser of the file find: each part, letter case, what
// stops the parse, repeated parts, and values that make a key malformed.

#include <gtest/gtest.h>

#include <string>

#include "taskmgr/find/SearchKeyText.h"

namespace tessary::test {
namespace {

using QzTessary::ParseSearchKeyText;
using QzTessary::SearchKey;

const std::u16string kHashA = u"00112233445566778899AABBCCDDEEFF00112233";
const std::u16string kHashB = u"ffeeddccbbaa99887766554433221100ffeeddcc";

// Guards against reads past a short value, parts taken from a malformed
// key, and the wrong part winning.
TEST(SearchKeyTextTest, PartsAndWhatStopsThem) {
  const struct {
    const char* label;
    std::u16string text;
    bool cid, gcid;
    int64_t size;  // -1: no size
    bool malformed;
  } cases[] = {
      {"cid and size", u"cid:" + kHashA + u"filesize:1024", true, false, 1024, false},
      {"a space stops the parse after the cid", u"cid:" + kHashA + u" filesize:1024", true, false, -1, false},
      {"names in any case", u"GCID:" + kHashB + u"FileSize:7", false, true, 7, false},
      {"a later size wins", u"filesize:5filesize:6", false, false, 6, false},
      {"the size stops at a non-digit", u"filesize:12x", false, false, 12, false},
      {"an unknown part stops the parse", u"md5:00filesize:1", false, false, -1, false},
      {"no colon ends it", u"cid", false, false, -1, false},
      {"a short hash", u"cid:0011", false, false, -1, true},
      {"a non-hex hash", u"gcid:" + kHashA.substr(0, 39) + u"G", false, false, -1, true},
      {"a size without digits", u"filesize:", false, false, -1, true},
      {"a size beyond 64 bits", u"filesize:9223372036854775808", false, false, -1, true},
      {"the largest size", u"filesize:9223372036854775807", false, false, INT64_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const SearchKey key = ParseSearchKeyText(c.text);
    EXPECT_EQ(key.cid.has_value(), c.cid);
    EXPECT_EQ(key.gcid.has_value(), c.gcid);
    EXPECT_EQ(key.size.value_or(-1), c.size);
    EXPECT_EQ(key.malformed, c.malformed);
  }
  const SearchKey key = ParseSearchKeyText(u"cid:" + kHashA);
  ASSERT_TRUE(key.cid);
  EXPECT_EQ((*key.cid)[0], 0x00);
  EXPECT_EQ((*key.cid)[10], 0xAA);
  EXPECT_EQ((*key.cid)[19], 0x33);
}

}  // namespace
}  // namespace tessary::test
