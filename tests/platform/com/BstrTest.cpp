/*
 * Checks the BSTR functions on their own: allocation, lengths, reallocation and comparison. The
 * length is stored rather than searched for, so embedded NULs count, and a terminator follows
 * outside that length. Raw strings are freed by hand in each test, and BstrHolder owns them only
 * in the comparison table.
 */
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/com/BstrHolder.h"  // holders make the comparison table

namespace tessary::platform {
namespace {

using namespace std::string_view_literals;

TEST(BstrTest, LengthCountsEmbeddedNulsAndTextIsTerminated) {
  constexpr std::u16string_view text = u"a\0b\0"sv;
  BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  ASSERT_NE(bstr, nullptr);
  EXPECT_EQ(SysStringLen(bstr), 4u);
  EXPECT_EQ(SysStringByteLen(bstr), 8u);
  EXPECT_EQ(BstrView(bstr), text);
  // Index 4 lies just past the four counted units and holds the terminator.
  EXPECT_EQ(bstr[4], u'\0');
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bstr) % 8, 0u);
  SysFreeString(bstr);

  // SysAllocString stops at the first NUL.
  bstr = SysAllocString(u"ab\0cd");
  EXPECT_EQ(SysStringLen(bstr), 2u);
  SysFreeString(bstr);

  // A length with no text gives zeros, not whatever the heap held.
  bstr = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(BstrView(bstr), u"\0\0\0"sv);
  SysFreeString(bstr);
}

// Three bytes give 3 / 2 = 1 whole code unit. The five bytes compared are the text and a two-byte
// terminator, which starts at the odd offset 3.
TEST(BstrTest, ByteLengthMayBeOdd) {
  BSTR bstr = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(bstr, nullptr);
  EXPECT_EQ(SysStringByteLen(bstr), 3u);
  EXPECT_EQ(SysStringLen(bstr), 1u);
  EXPECT_EQ(std::memcmp(bstr, "abc\0\0", 5), 0);
  SysFreeString(bstr);
}

// Both have length 0, so only the pointer tells them apart.
TEST(BstrTest, EmptyIsAllocatedAndNullIsNot) {
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  SysFreeString(empty);
}

// 0x80000000 code units need 2^32 bytes, one more than a 32-bit byte length can hold. 0xFFFFFFFF
// bytes do fit the length, but adding the two-byte terminator in 32 bits would wrap round to 1.
TEST(BstrTest, SizesThatCannotBeRepresentedFail) {
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

// The replacement must be copied before the old block is freed, or the source would be read after
// its release.
TEST(BstrTest, ReAllocationMayCopyFromTheOldText) {
  BSTR bstr = SysAllocString(u"hello world");
  // The new text points into the one being replaced.
  ASSERT_EQ(SysReAllocString(&bstr, bstr + 6), TRUE);
  EXPECT_EQ(BstrView(bstr), u"world");
  // Three units from offset 1 of "world" are "orl".
  ASSERT_EQ(SysReAllocStringLen(&bstr, bstr + 1, 3), TRUE);
  EXPECT_EQ(BstrView(bstr), u"orl");
  // No text: the old code units stay as far as they reach, zeros after.
  ASSERT_EQ(SysReAllocStringLen(&bstr, nullptr, 5), TRUE);
  EXPECT_EQ(BstrView(bstr), u"orl\0\0"sv);
  // With no text and no length the string is freed and the variable set to null, which counts as
  // success. Only a null address of the variable gives FALSE.
  ASSERT_EQ(SysReAllocString(&bstr, nullptr), TRUE);
  EXPECT_EQ(bstr, nullptr);
  EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
  EXPECT_EQ(SysReAllocStringLen(nullptr, u"x", 1), FALSE);
}

// Guards against a locale-aware or NUL-stopping comparison, and against a
// null text ordered apart from the empty one.
TEST(BstrTest, VarBstrCmpOrdersByCodeUnitWithNullEqualToEmpty) {
  // The flags are needed because an empty view builds an allocated empty string, never a null one.
  // For the unsigned case, 0xFFFF read as a signed 16-bit value would be -1 and sort below "a".
  struct Case {
    const char* label;
    std::u16string_view left;
    bool leftNull;
    std::u16string_view right;
    bool rightNull;
    HRESULT expected;
  } cases[] = {
      {"equal", u"abc", false, u"abc", false, VARCMP_EQ},
      {"case counts", u"ABC", false, u"abc", false, VARCMP_LT},
      {"prefix is less", u"ab", false, u"abc", false, VARCMP_LT},
      {"longer is greater", u"abc", false, u"ab", false, VARCMP_GT},
      {"null equals empty", u"", true, u"", false, VARCMP_EQ},
      {"empty equals null", u"", false, u"", true, VARCMP_EQ},
      {"null equals null", u"", true, u"", true, VARCMP_EQ},
      {"null is less than text", u"", true, u"a", false, VARCMP_LT},
      {"text is greater than null", u"a", false, u"", true, VARCMP_GT},
      {"embedded NUL compared", u"a\0b"sv, false, u"a\0c"sv, false, VARCMP_LT},
      {"embedded NUL not an end", u"a\0"sv, false, u"a", false, VARCMP_GT},
      {"code units, unsigned", u"\uFFFF", false, u"a", false, VARCMP_GT},
  };
  for (const Case& c : cases) {
    BstrHolder left = c.leftNull ? BstrHolder() : BstrHolder(c.left);
    BstrHolder right = c.rightNull ? BstrHolder() : BstrHolder(c.right);
    EXPECT_EQ(VarBstrCmp(left.Get(), right.Get(), 0x400, 0), c.expected) << c.label;
    // The holder's equality must agree with VarBstrCmp in each row, null against empty included.
    EXPECT_EQ(left == right, c.expected == VARCMP_EQ) << c.label;
  }
}

}  // namespace
}  // namespace tessary::platform
