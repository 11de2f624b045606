/*
 * Checks the conversion between GUIDs and their braced text in both directions, and GUIDs as
 * values to compare and to use as hash keys. kKernel is parsed at compile time and serves the
 * tests as a known good id. The failure tests fill the output beforehand, so that they can tell a
 * cleared result from an untouched one.
 */
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace tessary::platform {
namespace {

constexpr GUID kKernel = MakeGuid("{24B27D2A-F81C-4169-B2CA-605CD256D6B6}");
// Fields pinned at compile time: the text is read field by field, not as bytes.
static_assert(kKernel.Data1 == 0x24B27D2A && kKernel.Data2 == 0xF81C && kKernel.Data3 == 0x4169);
// Data4 holds bytes in text order: the group B2CA fills [0] and [1], the last group fills [2] to
// [7] and ends in B6.
static_assert(kKernel.Data4[0] == 0xB2 && kKernel.Data4[1] == 0xCA && kKernel.Data4[7] == 0xB6);
static_assert(MakeGuid("{00000000-0000-0000-0000-000000000000}") == GUID_NULL);

std::u16string Text(const GUID& guid) {
  // 32 digits, 4 hyphens and 2 braces make 38 characters, and the NUL makes 39. The returned count
  // includes the NUL.
  WCHAR buffer[39];
  EXPECT_EQ(StringFromGUID2(guid, buffer, 39), 39);
  return buffer;
}

TEST(GuidTest, TextRoundTripsInUpperCase) {
  const GUID guid = MakeGuid("{d3661a24-122b-42ad-a12d-40bcb22b7ee9}");
  const std::u16string text = Text(guid);
  EXPECT_EQ(text, u"{D3661A24-122B-42AD-A12D-40BCB22B7EE9}");

  CLSID back{};
  EXPECT_EQ(CLSIDFromString(text.c_str(), &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, guid));
  IID iid{};
  EXPECT_EQ(IIDFromString(u"{d3661a24-122b-42ad-a12d-40bcb22b7ee9}", &iid), S_OK);
  EXPECT_EQ(iid, guid);
}

TEST(GuidTest, TextNeedsRoomForAllCharactersAndTheNul) {
  WCHAR buffer[39];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(StringFromGUID2(kKernel, buffer, 38), 0);
  EXPECT_EQ(buffer[0], u'#');  // nothing written on failure
  WCHAR wide[63];
  // The result is the number of characters written, not the size of the buffer.
  EXPECT_EQ(StringFromGUID2(kKernel, wide, 63), 39);
  EXPECT_EQ(std::u16string(wide), u"{24B27D2A-F81C-4169-B2CA-605CD256D6B6}");
}

// Guards against a reader that accepts near-misses and returns a wrong id.
TEST(GuidTest, MalformedTextIsRejectedAndLeavesTheNullId) {
  // The moved hyphen and the swapped characters keep the right length of 38, so checking the
  // length alone would let them pass. The sign is there because common number parsers accept one.
  struct Case {
    const char* label;
    const char16_t* text;
  } cases[] = {
      {"empty", u""},
      {"no braces", u"24B27D2A-F81C-4169-B2CA-605CD256D6B6"},
      {"missing closing brace", u"{24B27D2A-F81C-4169-B2CA-605CD256D6B6"},
      {"one digit short", u"{24B27D2A-F81C-4169-B2CA-605CD256D6B}"},
      {"trailing character", u"{24B27D2A-F81C-4169-B2CA-605CD256D6B6}x"},
      {"non-hex digit", u"{24B27D2A-F81C-4169-B2CA-605CD256D6BG}"},
      {"hyphen moved", u"{24B27D2-AF81C-4169-B2CA-605CD256D6B6}"},
      {"space for hyphen", u"{24B27D2A F81C-4169-B2CA-605CD256D6B6}"},
      {"sign in a field", u"{+4B27D2A-F81C-4169-B2CA-605CD256D6B6}"},
      {"parentheses", u"(24B27D2A-F81C-4169-B2CA-605CD256D6B6)"},
  };
  for (const Case& c : cases) {
    // Starts as a valid id, so a reader that left the output alone would fail the check below. The
    // two functions reject the same text with different error codes.
    CLSID clsid = kKernel;
    EXPECT_EQ(CLSIDFromString(c.text, &clsid), CO_E_CLASSSTRING) << c.label;
    EXPECT_EQ(clsid, GUID_NULL) << c.label;
    IID iid = kKernel;
    EXPECT_EQ(IIDFromString(c.text, &iid), E_INVALIDARG) << c.label;
    EXPECT_EQ(iid, GUID_NULL) << c.label;
  }
  CLSID clsid = kKernel;
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(clsid, GUID_NULL);
  EXPECT_EQ(CLSIDFromString(u"{24B27D2A-F81C-4169-B2CA-605CD256D6B6}", nullptr), E_INVALIDARG);
}

TEST(GuidTest, IdsCompareByAllSixteenBytesAndKeyHashMaps) {
  GUID last = kKernel;
  // Turns the last byte from B6 to B7. A comparison that stopped short of it would merge two of
  // the map's keys and leave a size of 2.
  last.Data4[7] ^= 1;
  EXPECT_FALSE(IsEqualGUID(kKernel, last));
  EXPECT_NE(kKernel, last);

  std::unordered_map<GUID, int> map{{kKernel, 1}, {last, 2}, {GUID_NULL, 3}};
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at(MakeGuid("{24B27D2A-F81C-4169-B2CA-605CD256D6B6}")), 1);
  EXPECT_EQ(map.at(last), 2);
  EXPECT_EQ(map.at(IID_NULL), 3);
}

}  // namespace
}  // namespace tessary::platform
