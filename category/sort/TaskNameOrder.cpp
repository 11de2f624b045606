#include "category/sort/TaskNameOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "category/sort/AsciiCaseCompare.h"
#include "category/sort/PinyinTables.h"

namespace QzTessary {

namespace {

// GB2312 level 1 (zone-position codes 1601-5589) is in pinyin order: the
// first code of each initial.
constexpr uint32_t kLevel1First = 1601;
constexpr uint32_t kLevel1Last = 5589;
constexpr std::array<uint32_t, 23> kLevel1Boundaries = {1601, 1637, 1833, 2078, 2274, 2302, 2433, 2594,
                                                        2787, 3106, 3212, 3472, 3635, 3722, 3730, 3858,
                                                        4027, 4086, 4390, 4558, 4684, 4925, 5249};
constexpr char kLevel1Letters[] = "abcdefghjklmnopqrstwxyz";
constexpr uint8_t kZoneByte = 0xA1;
constexpr uint8_t kLevel2LeadByte = 0xD8;

char Level1Initial(uint32_t zonePosition) {
  const auto after = std::upper_bound(kLevel1Boundaries.begin(), kLevel1Boundaries.end(), zonePosition);
  return kLevel1Letters[after - kLevel1Boundaries.begin() - 1];
}

// Appends the initials of the pair (c1, c2), both at least 0xA1.
void AppendPairInitial(uint8_t c1, uint8_t c2, std::string& out) {
  const uint32_t zonePosition = (c1 - 160u) * 100u + (c2 - 160u);
  if (zonePosition >= kLevel1First && zonePosition <= kLevel1Last) {
    out.push_back(Level1Initial(zonePosition));
    return;
  }
  const int32_t k = (c1 - kLevel2LeadByte) * 94 + (c2 - kZoneByte);
  if (k >= 0 && k < static_cast<int32_t>(pinyin::kLevel2Count)) {
    out.push_back(pinyin::kLevel2Initials[k]);
    return;
  }
  out.push_back(static_cast<char>(c1));
  out.push_back(static_cast<char>(c2));
}

// The initials of one code unit of 128 or above: at most two bytes.
struct UnitInitials {
  char bytes[2];
  uint8_t length;
  std::string_view View() const { return {bytes, length}; }
};

UnitInitials InitialsOfUnit(char16_t unit) {
  const uint16_t code = pinyin::Cp936CodeOfUnit(unit);
  UnitInitials result{};
  if (code < 0x100) {
    result.bytes[0] = static_cast<char>(code);
    result.length = 1;
    return result;
  }
  const char gbk[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  std::string initials;
  GbkToPinyinInitials({gbk, 2}, initials);
  result.length = static_cast<uint8_t>(initials.size());
  std::copy(initials.begin(), initials.end(), result.bytes);
  return result;
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

void GbkToPinyinInitials(std::string_view gbk, std::string& initials) {
  initials.clear();
  for (size_t i = 0; i < gbk.size();) {
    const auto c1 = static_cast<uint8_t>(gbk[i]);
    const auto c2 = i + 1 < gbk.size() ? static_cast<uint8_t>(gbk[i + 1]) : 0;
    if (c1 >= kZoneByte && c2 >= kZoneByte) {
      AppendPairInitial(c1, c2, initials);
      i += 2;
    } else {
      initials.push_back(static_cast<char>(c1));
      ++i;
    }
  }
}

int CompareTaskNames(std::u16string_view left, std::u16string_view right) {
  if (left.empty()) return right.empty() ? 0 : -Sign(right[0]);
  for (size_t i = 0;; ++i) {
    if (i == right.size()) return 1;
    const char16_t a = left[i];
    const char16_t b = right[i];
    if (a < 0x80) {
      if (b >= 0x80) return -1;
      const unsigned lowerA = AsciiLower(a);
      const unsigned lowerB = AsciiLower(b);
      if (lowerA != lowerB) return lowerA < lowerB ? -1 : 1;
    } else {
      if (b < 0x80) return 1;
      const int byInitial = CompareAsciiNoCase(InitialsOfUnit(a).View(), InitialsOfUnit(b).View());
      if (byInitial != 0) return byInitial;
      if (a != b) return a < b ? -1 : 1;
    }
    if (i + 1 == left.size()) return right.size() > left.size() ? -1 : 0;
  }
}

}  // namespace QzTessary
