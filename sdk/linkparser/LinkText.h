#pragma once

// Text helpers of the link parser. Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utf8/Utf8Codec.h"

namespace morvale {

// UTF-8 to UTF-16 by the codec the kernel decodes with.
using tessary::utf8::Utf8ToUtf16;

// Undoes %XX escapes (a '%' without two hex digits stays); with
// `plus_is_space`, '+' becomes ' ' as in query values.
std::string PercentDecode(std::string_view text, bool plus_is_space);

// ASCII case-insensitive prefix test.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

// Value 0-15 of a hexadecimal digit, or -1.
int HexValue(char c);

// Exactly 2 * size hexadecimal digits into `out`.
bool DecodeHex(std::string_view text, uint8_t* out, size_t size);

// A non-negative decimal number without sign or blanks that fits 64 bits.
std::optional<uint64_t> ParseDecimal(std::string_view text);

// Makes one path component from outside text safe to join below a folder:
// separators and code units below 0x20 become '_', an empty or dot-only
// component becomes "_", and a long one is fitted (FitComponent).
std::u16string SafeComponent(std::u16string component);

// The longest component, in UTF-8 bytes, that file systems here accept.
inline constexpr size_t kMaxComponentBytes = 255;

// `name` with `insert` put before its extension (from the last '.' that does
// not start the name), its stem cut at a code point so that the whole takes
// at most kMaxComponentBytes in UTF-8. An extension too long to leave room
// for the stem is cut like the stem.
std::u16string FitComponent(std::u16string_view name, std::u16string_view insert = {});

}  // namespace morvale
