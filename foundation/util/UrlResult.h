#pragma once

// Result codes of the URL toolkit's public functions.

namespace tessary {

inline constexpr int kUrlOk = 0;
inline constexpr int kUrlUnknownScheme = -1;
inline constexpr int kUrlDoesNotFit = -4;
inline constexpr int kUrlMalformed = -9;
inline constexpr int kUrlNullArgument = -11;

}  // namespace tessary
