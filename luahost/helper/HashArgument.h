#pragma once

// A hash argument: exactly two hexadecimal digits per byte of the hash
// (counted up to the first NUL). Any other text is refused whole, so a
// wrong digit never reaches an operation as a hash with zero bytes in it.
//
// Threads: any.

#include <cstddef>

#include "luahost/method/LuaArgs.h"
#include "luahost/method/LuaHex.h"

namespace tessary::luahost {

inline bool ReadHashText(const ArgValue& text, BYTE* hash, size_t size) {
  const int digits = static_cast<int>(2 * size);
  return text.length == 2 * size && LuaHexToBytes(text.text, digits, hash, size) == static_cast<int>(size);
}

inline bool ReadHash20(const ArgValue& text, BYTE (&hash)[20]) { return ReadHashText(text, hash, sizeof hash); }

}  // namespace tessary::luahost
