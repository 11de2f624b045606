#pragma once

// Result codes of the URL toolkit's public functions, and how they hand
// out text.

#include <algorithm>
#include <cstdint>
#include <string>

namespace tessary {

inline constexpr int kUrlOk = 0;
inline constexpr int kUrlUnknownScheme = -1;
inline constexpr int kUrlDoesNotFit = -4;
inline constexpr int kUrlMalformed = -9;
inline constexpr int kUrlNullArgument = -11;

// The text into `out` of `*length` characters, without terminator, and its
// length into `*length`; -4 and nothing written when it does not fit, with
// `*length` the length it needs.
inline int WriteUrlText(const std::u16string& text, char16_t* out, uint32_t* length) {
  const auto needed = static_cast<uint32_t>(text.size());
  if (*length < needed) {
    *length = needed;
    return kUrlDoesNotFit;
  }
  std::copy(text.begin(), text.end(), out);
  *length = needed;
  return kUrlOk;
}

}  // namespace tessary
