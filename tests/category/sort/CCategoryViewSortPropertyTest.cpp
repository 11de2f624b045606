/*
 * Checks a sort order packed into 64 bits, one key per byte with the first key in the lowest byte.
 * Bit 0x80 marks a descending key, and unused bytes are 0xFF. The tests build the value from key
 * lists and from stored numbers, then read it back as keys, columns and change masks.
 */
#include "category/sort/CCategoryViewSortProperty.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QzTessary::CCategoryViewSortProperty;

TEST(CCategoryViewSortProperty, DropsRepeatedKeysAndStoresEndBytesAfterTheKeys) {
  // 0x91 is 0x11 with the descending bit, so it counts as a repeat and the first direction stays.
  const uint32_t keys[] = {0x11, 0x91, 0x05};
  const CCategoryViewSortProperty property(keys, 3);
  EXPECT_EQ(property.ToUInt64(), 0xFFFF'FFFF'FFFF'0511ull);
  EXPECT_EQ(property.GetKey(1), 5u);
  EXPECT_EQ(property.GetKey(8), 127u);
  EXPECT_EQ(property.IsDescending(0), 0u);

  struct Case {
    const char* label;
    uint64_t stored;
    uint64_t readBack;
    bool empty;
  };
  // From the low end, the third row holds 01, 7F, 03: 7F ends the list even without its high bit,
  // so 03 is lost. The fourth holds 01, 03, 83, 02: 83 repeats 03, and 02 moves up.
  const Case cases[] = {
      {"all ones is none", ~0ull, ~0ull, true},
      {"key 20 descending", 0xFFFF'FFFF'FFFF'FF94ull, 0xFFFF'FFFF'FFFF'FF94ull, false},
      {"keys after the end are ignored", 0xFFFF'FFFF'FF03'7F01ull, 0xFFFF'FFFF'FFFF'FF01ull, false},
      {"a repeated stored key moves the later ones up", 0xFFFF'FFFF'0283'0301ull, 0xFFFF'FFFF'FF02'0301ull, false},
  };
  for (const Case& c : cases) {
    const CCategoryViewSortProperty read(c.stored);
    EXPECT_EQ(read.ToUInt64(), c.readBack) << c.label;
    EXPECT_EQ(read.IsEmpty(), c.empty) << c.label;
  }
  EXPECT_EQ(CCategoryViewSortProperty(0xFFFF'FFFF'FFFF'FF94ull).IsDescending(0), 1u);
  EXPECT_TRUE(CCategoryViewSortProperty(keys, 0).IsEmpty());
  EXPECT_TRUE(CCategoryViewSortProperty(~0ull) == CCategoryViewSortProperty());
}

TEST(CCategoryViewSortProperty, CopiesKeysInPublicForm) {
  const uint32_t keys[] = {0x93, 0x01};
  const CCategoryViewSortProperty property(keys, 2);
  // Null arguments only ask for the number of keys.
  EXPECT_EQ(property.CopyKeys(nullptr, nullptr), 2u);
  uint32_t one[1] = {};
  // Room for one key on input, so the second key is left out.
  uint32_t count = 1;
  EXPECT_EQ(property.CopyKeys(one, &count), 1u);
  EXPECT_EQ(one[0], 0x93u);
  EXPECT_EQ(count, 1u);
}

TEST(CCategoryViewSortProperty, DefaultsByViewType) {
  const uint64_t expected[] = {0x11, 0x11, 0x11, 0x93, 0x94};
  for (uint32_t type = 0; type < 5; ++type) {
    CCategoryViewSortProperty property;
    property.SetDefault(type);
    EXPECT_EQ(property.ToUInt64(), 0xFFFF'FFFF'FFFF'FF00ull | expected[type]) << type;
  }
}

TEST(CCategoryViewSortProperty, ReadsTheKeyTable) {
  struct Case {
    const char* label;
    std::vector<uint32_t> keys;
    std::u16string columns;
    bool hasColumn;
    uint32_t changeMask;
    bool stale;
  };
  const Case cases[] = {
      {"memory-only key", {0x03}, u"", false, 0x8, true},
      {"two-column key after a name", {0x01, 0x92}, u"Name,TotalReceiveValidSize, ResourceSize", true, 0x200, true},
      {"creation order never goes stale", {0x11}, u"CreationTime", true, ~0u & ~0x200000u & ~0x20000u, false},
      {"memory keys add no column", {0x0A, 0x13, 0x07}, u"CompletionTime", true, 0x200000, true},
      {"none", {}, u"", false, ~0u, false},
  };
  for (const Case& c : cases) {
    const CCategoryViewSortProperty property(c.keys.data(), static_cast<uint32_t>(c.keys.size()));
    // Filled beforehand to show that the list is replaced, not appended to, even when no key has a
    // column.
    std::u16string columns = u"stale";
    property.BuildColumnList(columns);
    EXPECT_EQ(columns, c.columns) << c.label;
    EXPECT_EQ(property.HasStorageColumn(), c.hasColumn) << c.label;
    EXPECT_EQ(property.TestFieldMask(c.changeMask), c.stale) << c.label;
  }
}

}  // namespace
