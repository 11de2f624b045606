#pragma once

// The search text of a file find: parts without separators, each "cid:" or
// "gcid:" followed by 40 hexadecimal digits, or "filesize:" followed by
// decimal digits; part names in any letter case; a later part of a name
// replaces an earlier one. Parsing stops at the end, at an unknown part
// name, and at a part whose value is short, not hexadecimal or (a size)
// beyond the signed 64-bit range: what came before it counts, that part and
// the rest do not. The length is checked before every read. Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace QzTessary {

struct SearchKey {
  std::optional<std::array<uint8_t, 20>> cid;
  std::optional<std::array<uint8_t, 20>> gcid;
  std::optional<int64_t> size;
  bool malformed = false;
};

SearchKey ParseSearchKeyText(std::u16string_view text);

}  // namespace QzTessary
