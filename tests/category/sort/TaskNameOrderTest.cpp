/*
 * Checks how task names are ordered, first as a whole and then step by step. Pairs of names go
 * through CompareTaskNames and, in parallel, through keys made by AppendTaskNameKey and compared
 * by CompareTaskNameKeys; both ways must agree. The remaining tests take the parts alone: the
 * conversion of UTF-16 units to code page 936, the mapping of GB2312 codes to pinyin initials, and
 * the level-2 table. The tests share no state.
 */
#include "category/sort/TaskNameOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category/sort/PinyinTables.h"

namespace {

using QzTessary::CompareTaskNames;
using QzTessary::GbkToPinyinInitials;

// Used for CompareTaskNames only; the result of CompareTaskNameKeys is checked unreduced, so it
// must be exactly -1, 0 or 1.
int Sign(int value) { return (value > 0) - (value < 0); }

std::vector<uint64_t> KeyOf(std::u16string_view name) {
  std::vector<uint64_t> key;
  QzTessary::AppendTaskNameKey(name, key);
  return key;
}

// Each row once as given and once swapped: the order must be antisymmetric,
// and a wrong fold, a wrong code-unit rule or a wrong table entry turns a sign.
TEST(TaskNameOrder, OrdersNamePairs) {
  struct Row {
    const char* label;
    std::u16string left;
    std::u16string right;
    int expected;
  };
  // Two rows pin down details of the byte comparison. The character mapped to [ (0x5B) comes
  // before a (0x61), which holds only if letters fold to lower case, as A is 0x41. The byte 0x80
  // comes after a letter, so it must count as 128 and not as a negative char.
  const Row rows[] = {
      {"case-insensitive ASCII", u"abc", u"ABD", -1},
      {"same letters in other case", u"Abc", u"aBC", 0},
      {"prefix first", u"ab", u"abc", -1},
      {"both empty", u"", u"", 0},
      {"empty first", u"", u"a", -1},
      {"ASCII before non-ASCII", u"zzz", u"\u554A", -1},
      {"level 1: a (B0A1) before b (B0C5)", u"\u554A", u"\u82AD", -1},
      {"initial z after initial b whatever the code", u"\u5728", u"\u82AD", 1},
      {"same initial: code value decides", u"\u554A", u"\u963F", -1},
      {"level-2 [ before level-1 a", u"\u4E28", u"\u554A", -1},
      {"level-2 C and level-1 c equal: code value decides", u"\u4E8D", u"\u624D", -1},
      {"single byte 0x80 after a letter initial", u"\u20AC", u"\u554A", 1},
      {"unconvertible ? before letters", u"\uE000", u"\u554A", -1},
      {"unconvertible ? before [", u"\uE000", u"\u4E28", -1},
      {"lone surrogate is ? too: code value decides", u"\xD800", u"\uE000", -1},
      {"surrogate pair against a BMP character", u"\xD83D\xDE00", u"\u554A", -1},
      {"later character decides", u"\u554Ab", u"\u554AA", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Sign(CompareTaskNames(row.left, row.right)), row.expected) << row.label;
    EXPECT_EQ(Sign(CompareTaskNames(row.right, row.left)), -row.expected) << row.label << " (swapped)";
    // Keys made once per name give the same order.
    EXPECT_EQ(QzTessary::CompareTaskNameKeys(KeyOf(row.left), KeyOf(row.right)), row.expected)
        << row.label << " (keys)";
    EXPECT_EQ(QzTessary::CompareTaskNameKeys(KeyOf(row.right), KeyOf(row.left)), -row.expected)
        << row.label << " (keys swapped)";
  }
}

TEST(TaskNameOrder, Level2TableKeepsTheGivenEntries) {
  const std::string table = QzTessary::pinyin::kLevel2Initials;
  // Fatal, because the prefix check below needs a table of full length.
  ASSERT_EQ(table.size(), QzTessary::pinyin::kLevel2Count);
  EXPECT_EQ(table.substr(0, 15), "CJWGNSPGCGNE[Y[");
  for (char letter : table) EXPECT_TRUE((letter >= 'A' && letter <= 'Z') || letter == '[') << letter;
}

TEST(TaskNameOrder, GbkToPinyinInitialsMapsOnlyGb2312Characters) {
  struct Row {
    const char* label;
    std::string gbk;
    std::string expected;
  };
  // The level-2 index is (lead - 0xD8) * 94 + (trail - 0xA1): F7 FE gives 31 * 94 + 93 = 3007, the
  // last entry.
  const Row rows[] = {
      {"level 1 first and last", "\xB0\xA1\xD7\xF9", "az"},
      {"level 2 first entry", "\xD8\xA1", "C"},
      {"level 2 last entry", "\xF7\xFE", std::string(1, QzTessary::pinyin::kLevel2Initials[3007])},
      {"symbol zone kept", "\xA1\xA4", "\xA1\xA4"},
      {"zone 55 past the last level-1 code kept", "\xD7\xFA", "\xD7\xFA"},
      {"extension trail byte below 0xA1 kept byte by byte", "\x81\x40", "\x81\x40"},
      {"ASCII kept", "Ab1", "Ab1"},
      {"lone lead byte at the end kept", "x\xB0", "x\xB0"},
  };
  for (const Row& row : rows) {
    // The old content shows that the output is replaced, not appended to.
    std::string initials = "stale";
    GbkToPinyinInitials(row.gbk, initials);
    EXPECT_EQ(initials, row.expected) << row.label;
  }
}

// Each of the 23 level-1 initials starts at its own first code: the code
// itself takes the new letter, the one before it the previous letter. Guards
// against any boundary moved by one, or a letter skipped or repeated.
TEST(TaskNameOrder, Level1InitialsChangeExactlyAtTheirFirstCodes) {
  // Each code is zone * 100 + position, and adding 160 to both parts gives the bytes: 1601 becomes
  // B0 A1.
  constexpr uint32_t kFirstCodes[] = {1601, 1637, 1833, 2078, 2274, 2302, 2433, 2594, 2787, 3106, 3212, 3472,
                                      3635, 3722, 3730, 3858, 4027, 4086, 4390, 4558, 4684, 4925, 5249};
  constexpr char kLetters[] = "abcdefghjklmnopqrstwxyz";
  auto initialOf = [](uint32_t zonePosition) {
    const std::string gbk{static_cast<char>(zonePosition / 100 + 160), static_cast<char>(zonePosition % 100 + 160)};
    std::string initials;
    GbkToPinyinInitials(gbk, initials);
    return initials;
  };
  for (size_t i = 0; i < std::size(kFirstCodes); ++i) {
    SCOPED_TRACE(kFirstCodes[i]);
    EXPECT_EQ(initialOf(kFirstCodes[i]), std::string(1, kLetters[i]));
    // The first code has no level-1 code before it. No later one has position 1, so subtracting 1
    // stays in the zone: 2302 gives f and 2301 gives e.
    if (i > 0) {
      EXPECT_EQ(initialOf(kFirstCodes[i] - 1), std::string(1, kLetters[i - 1]));
    }
  }
}

TEST(TaskNameOrder, ConvertsUnitsAsCodePage936) {
  using QzTessary::pinyin::Cp936CodeOfUnit;
  EXPECT_EQ(Cp936CodeOfUnit(u'A'), u'A');
  EXPECT_EQ(Cp936CodeOfUnit(u'\u20AC'), 0x80);
  EXPECT_EQ(Cp936CodeOfUnit(u'\u00B7'), 0xA1A4);
  EXPECT_EQ(Cp936CodeOfUnit(u'\u2015'), 0xA844);
  EXPECT_EQ(Cp936CodeOfUnit(u'\u554A'), 0xB0A1);
  // A unit with no code in the page becomes a question mark, as does a surrogate half.
  EXPECT_EQ(Cp936CodeOfUnit(u'\uAC00'), '?');
  EXPECT_EQ(Cp936CodeOfUnit(u'\xDC00'), '?');
}

}  // namespace
