#pragma once

// Globally unique ids: the interface and class ids of the kernel's COM
// surface. Plain values; any thread.
//
// Ids are declared as constants from the braced text form:
//   inline constexpr IID IID_ITessary =
//       tessary::platform::MakeGuid("{4D31D9F4-C21B-4EF2-B97B-ED863642E2DA}");
// A malformed text there does not compile.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tessary/WinTypes.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

constexpr bool IsEqualGUID(REFGUID left, REFGUID right) { return left == right; }

namespace tessary::platform {

namespace guid_detail {

constexpr int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Reads `digits` hexadecimal digits at `text[at]`; nothing on a non-digit.
template <class Char>
constexpr std::optional<uint32_t> ReadHex(std::basic_string_view<Char> text, size_t at, int digits) {
  uint32_t value = 0;
  for (int i = 0; i < digits; ++i) {
    int digit = HexValue(static_cast<char32_t>(text[at + i]));
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

// The one reader behind MakeGuid and the *FromString functions.
template <class Char>
constexpr std::optional<GUID> ParseBraced(std::basic_string_view<Char> text) {
  constexpr std::string_view kShape = "{........-....-....-....-............}";
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] != '.' && static_cast<char32_t>(text[i]) != static_cast<char32_t>(kShape[i])) {
      return std::nullopt;
    }
  }
  // Offsets of the eleven fields in the text, and their widths in digits.
  constexpr size_t kAt[11] = {1, 10, 15, 20, 22, 25, 27, 29, 31, 33, 35};
  constexpr int kDigits[11] = {8, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2};
  uint32_t field[11] = {};
  for (int i = 0; i < 11; ++i) {
    std::optional<uint32_t> value = ReadHex(text, kAt[i], kDigits[i]);
    if (!value) return std::nullopt;
    field[i] = *value;
  }
  GUID guid{field[0], static_cast<uint16_t>(field[1]), static_cast<uint16_t>(field[2]), {}};
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<uint8_t>(field[3 + i]);
  return guid;
}

}  // namespace guid_detail

// The id written in the braced text form, at compile time.
consteval GUID MakeGuid(std::string_view text) {
  std::optional<GUID> guid = guid_detail::ParseBraced(text);
  if (!guid) throw "malformed GUID text";  // stops the compilation
  return *guid;
}

}  // namespace tessary::platform
