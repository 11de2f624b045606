// Both bencode families: the narrow stream value and the wide object family.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/util/BencodeInteger.h"
#include "foundation/util/BencodeMap.h"
#include "foundation/util/BencodeString.h"
#include "foundation/util/BencodeVar.h"

namespace tessary {
namespace {

using bencoding::var;
using QzCommon::CBencodeInteger;
using QzCommon::CBencodeMap;
using QzCommon::CBencodeObject;
using QzCommon::CBencodeString;

std::string EncodeToString(const var& value) {
  std::ostringstream out;
  bencoding::Encode(out, value);
  return out.str();
}

// Keys go in as b, a, c and must come out as a, b, c. AsList and AsDict turn a fresh value into
// that kind, so the untouched dictionary under "c" is written as "de". The integer 2^40 shows that
// values past 32 bits are kept.
TEST(BencodeVarTest, EncodesEveryKindWithSortedKeys) {
  var value;
  value["b"].AssignInteger(-7);
  value["a"].AsList().emplace_back();
  value["a"].AsList().back().AssignString("xy");
  value["a"].AsList().emplace_back();
  value["a"].AsList().back().AssignInteger(int64_t{1} << 40);
  value["c"].AsDict();
  EXPECT_EQ(EncodeToString(value), "d1:al2:xyi1099511627776ee1:bi-7e1:cdee");

  var copy;
  copy.Assign(value);
  copy.Assign(copy);  // onto itself: nothing changes
  EXPECT_EQ(EncodeToString(copy), EncodeToString(value));
  // The source lives inside the destination, so Assign must not destroy the old dictionary before
  // the list has been taken out of it.
  copy.Assign(copy["a"]);  // a part of itself
  EXPECT_EQ(EncodeToString(copy), "l2:xyi1099511627776ee");
}

// Guards the decoder against hostile store files: forged lengths, deep
// nesting, overflowing numbers and truncation must fail, not allocate or crash.
TEST(BencodeVarTest, DecodeTable) {
  // A failed decode may leave a partial value, and the table pins down what it is: "i12" leaves
  // the integer 0, "li1e" keeps the element already read, and a bad dictionary key leaves an empty
  // dictionary. The nesting case builds kMaxDecodeDepth + 1 lists out of 100000 and then stops.
  struct Case {
    const char* label;
    std::string input;
    bool ok;
    std::string reencoded;  // of what was built, success or not
    var::Tag tag;
  };
  const Case cases[] = {
      {"negative integer", "i-42e", true, "i-42e", var::kInteger},
      {"string", "3:abc", true, "3:abc", var::kString},
      {"string that ends early", "4:abc", false, "", var::kEmpty},
      {"list with blanks", " l i1e  i2e e", true, "li1ei2ee", var::kList},
      {"blanks inside a string stay", "3: a ", true, "3: a ", var::kString},
      {"repeated key keeps the first", "d1:ai1e1:ai2ee", true, "d1:ai1ee", var::kDict},
      {"integer without its e", "i12", false, "i0e", var::kInteger},
      {"integer beyond 64 bits", "i99999999999999999999e", false, "i0e", var::kInteger},
      {"unknown first character", "x", false, "", var::kEmpty},
      {"forged length", "99999999999:ab", false, "", var::kEmpty},
      {"length beyond 64 bits", "99999999999999999999999:a", false, "", var::kEmpty},
      {"dictionary key not a string", "di1ei2ee", false, "de", var::kDict},
      {"unclosed list keeps what was read", "li1e", false, "li1ee", var::kList},
      {"nesting beyond the cap", std::string(100000, 'l'), false,
       std::string(bencoding::kMaxDecodeDepth + 1, 'l') +
           std::string(bencoding::kMaxDecodeDepth + 1, 'e'),
       var::kList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream in(c.input);
    var value;
    // An old value is in place so that a decode which fails at once, as for "x", must still clear
    // it.
    value.AssignString("stale");
    bencoding::Decode(in, value);
    // Looks at fail() rather than eof(), since reaching the end of the input after a complete
    // value is no error.
    EXPECT_EQ(!in.fail(), c.ok);
    EXPECT_EQ(value.tag(), c.tag);
    EXPECT_EQ(EncodeToString(value), c.reencoded);
  }
}

// Parse returns the number of bytes it used, or -1 when the input is malformed or incomplete.
TEST(BencodeObjectTest, ParseTable) {
  struct Case {
    const char* label;
    std::string input;
    int64_t used;
  };
  // "ie" is accepted without digits, yet a missing "e" is refused. The limits are exactly those of
  // int64_t: 19 digits plus "i" and "e" make 21 bytes, and the minus sign makes 22.
  const Case integers[] = {
      {"no digits", "ie", 2},       {"no e", "i12", -1},           {"negative", "i-5e", 4},
      {"letter", "i1xe", -1},       {"largest", "i9223372036854775807e", 21},
      {"one past the largest", "i9223372036854775808e", -1},
      {"smallest", "i-9223372036854775808e", 22}, {"one byte", "i", -1},
  };
  for (const Case& c : integers) {
    SCOPED_TRACE(c.label);
    CBencodeInteger integer;
    EXPECT_EQ(integer.Parse(c.input.data(), c.input.size()), c.used);
  }
  // The length prefix is held against the bytes that remain: "5:hi" promises five and has two, so
  // it fails instead of returning a short text.
  const Case strings[] = {
      {"plain", "2:hi", 4},
      {"length beyond the input", "5:hi", -1},
      {"huge length", "99999999999999999999999:x", -1},
      {"no colon", "12", -1},
      {"no digits", ":x", -1},
  };
  for (const Case& c : strings) {
    SCOPED_TRACE(c.label);
    CBencodeString string;
    EXPECT_EQ(string.Parse(c.input.data(), c.input.size()), c.used);
  }
  // A child may be an integer, a string or another map; a list makes the whole map fail. The first
  // case uses 1 for "d", 3 + 3 for key a and its integer, 3 + 4 for key b and its string, and 1
  // for the closing "e", 15 in all.
  const Case maps[] = {
      {"integer and string", "d1:ai5e1:b2:hie", 15},
      {"a list is not a value", "d1:ll1:aee", -1},
      {"unclosed", "d1:ai5e", -1},
      {"nested", "d1:md1:xi1eee", 13},
      {"nesting beyond the cap", std::string(100, 'd') + "e", -1},
      {"key not a string", "di1ei2ee", -1},
  };
  for (const Case& c : maps) {
    SCOPED_TRACE(c.label);
    CBencodeMap map;
    EXPECT_EQ(map.Parse(c.input.data(), c.input.size()), c.used);
  }
}

TEST(BencodeObjectTest, MapRoundTripKeepsValuesAndUtf8) {
  const std::string input = "d1:ai5e1:b2:hie";
  CBencodeMap map;
  // Stops on failure because the lines below dereference what Find returns. Their casts are
  // unchecked and rely on the kinds in the input: a is an integer, b a string.
  ASSERT_EQ(map.Parse(input.data(), input.size()), 15);
  ASSERT_NE(map.Find(u"a"), nullptr);
  EXPECT_EQ(static_cast<CBencodeInteger*>(map.Find(u"a"))->value(), 5);
  EXPECT_EQ(static_cast<CBencodeString*>(map.Find(u"b"))->text(), u"hi");
  EXPECT_EQ(map.Find(u"c"), nullptr);

  // One UTF-16 unit becomes two UTF-8 bytes, and the prefix counts the bytes: "2:" and two bytes
  // make 4.
  CBencodeString accented(u"\u00e9");
  std::string out;
  EXPECT_EQ(accented.Serialize(out), 4u);
  EXPECT_EQ(out, "2:\xC3\xA9");
  CBencodeString back;
  EXPECT_EQ(back.Parse(out.data(), out.size()), 4);
  EXPECT_EQ(back.text(), u"\u00e9");

  // Keys sort by UTF-16 code units: U+1F600 (D83D DE00) before U+FF5E,
  // the other way round from code-point order.
  CBencodeMap ordered;
  ordered.SetString(u"\uff5e", u"wide");
  ordered.SetString(u"\U0001F600", u"emoji");
  // GetOrCreateMap returns the child held in the parent, so setting n on it shows up when the
  // parent is serialized.
  ordered.GetOrCreateMap(u"m").SetInteger(u"n", -1);
  std::string text;
  ordered.Serialize(text);
  // The literal is split after each hex escape because an escape takes in every hex digit that
  // follows: "\x80" joined to "5" would be read as one number.
  EXPECT_EQ(text, "d1:md1:ni-1ee4:\xF0\x9F\x98\x80" "5:emoji3:\xEF\xBD\x9E" "4:widee");
  CBencodeMap parsed;
  EXPECT_EQ(parsed.Parse(text.data(), text.size()), static_cast<int64_t>(text.size()));
  std::string again;
  parsed.Serialize(again);
  EXPECT_EQ(again, text);
}

// A setter returns true only when the stored value changes, so writing an equal value again gives
// false.
TEST(BencodeObjectTest, SettersReportChangesAndReplaceOtherClasses) {
  CBencodeMap map;
  EXPECT_TRUE(map.SetInteger(u"k", 5));
  EXPECT_FALSE(map.SetInteger(u"k", 5));
  EXPECT_TRUE(map.SetInteger(u"k", 6));
  EXPECT_TRUE(map.SetString(u"k", u"text"));  // an integer child is replaced
  EXPECT_EQ(map.Find(u"k")->type(), CBencodeObject::kString);
  EXPECT_FALSE(map.SetString(u"k", u"text"));
  // The text under k is replaced by a new map here, while the next call finds a map and must
  // return that same one, with inner still in it.
  map.GetOrCreateMap(u"k").SetInteger(u"inner", 1);
  EXPECT_EQ(map.Find(u"k")->type(), CBencodeObject::kMap);
  EXPECT_NE(map.GetOrCreateMap(u"k").Find(u"inner"), nullptr) << "an existing map is kept";
}

}  // namespace
}  // namespace tessary
