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
template <class Out>
void AppendPairInitial(uint8_t c1, uint8_t c2, Out& out) {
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

template <class Out>
void AppendGbkInitials(std::string_view gbk, Out& out) {
  for (size_t i = 0; i < gbk.size();) {
    const auto c1 = static_cast<uint8_t>(gbk[i]);
    const auto c2 = i + 1 < gbk.size() ? static_cast<uint8_t>(gbk[i + 1]) : 0;
    if (c1 >= kZoneByte && c2 >= kZoneByte) {
      AppendPairInitial(c1, c2, out);
      i += 2;
    } else {
      out.push_back(static_cast<char>(c1));
      ++i;
    }
  }
}

// The initials of one code unit of 128 or above: at most two bytes, kept
// without allocating since every unit of every name passes here.
struct UnitInitials {
  uint8_t bytes[2];
  uint8_t length = 0;
  void push_back(char byte) { bytes[length++] = static_cast<uint8_t>(byte); }
};

UnitInitials InitialsOfUnit(char16_t unit) {
  const uint16_t code = pinyin::Cp936CodeOfUnit(unit);
  UnitInitials result;
  if (code < 0x100) {
    result.push_back(static_cast<char>(code));
    return result;
  }
  const char gbk[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  AppendGbkInitials({gbk, 2}, result);
  return result;
}

// Unit keys: ASCII below 0x80, the rest from bit 40 up, then by the
// lower-cased first initial byte, the second (absent first) and the unit.
constexpr uint64_t kNonAsciiKey = uint64_t{1} << 40;

}  // namespace

void GbkToPinyinInitials(std::string_view gbk, std::string& initials) {
  initials.clear();
  AppendGbkInitials(gbk, initials);
}

uint64_t TaskNameUnitKey(char16_t unit) {
  if (unit < 0x80) return AsciiLower(unit);
  const UnitInitials initials = InitialsOfUnit(unit);
  const uint64_t second = initials.length == 2 ? AsciiLower(initials.bytes[1]) + 1u : 0u;
  return kNonAsciiKey | uint64_t{AsciiLower(initials.bytes[0])} << 32 | second << 16 | unit;
}

void AppendTaskNameKey(std::u16string_view name, std::vector<uint64_t>& keys) {
  for (char16_t unit : name) keys.push_back(TaskNameUnitKey(unit));
}

int CompareTaskNameKeys(std::span<const uint64_t> left, std::span<const uint64_t> right) {
  const size_t common = std::min(left.size(), right.size());
  for (size_t i = 0; i < common; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return (left.size() > right.size()) - (left.size() < right.size());
}

int CompareTaskNames(std::u16string_view left, std::u16string_view right) {
  const size_t common = std::min(left.size(), right.size());
  for (size_t i = 0; i < common; ++i) {
    if (left[i] == right[i]) continue;
    const uint64_t a = TaskNameUnitKey(left[i]);
    const uint64_t b = TaskNameUnitKey(right[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return (left.size() > right.size()) - (left.size() < right.size());
}

}  // namespace QzTessary
