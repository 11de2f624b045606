#pragma once

// A content hash argument: exactly 40 hexadecimal digits (counted up to
// the first NUL) into 20 bytes. Any other text is refused whole, so a
// wrong digit never reaches an operation as a hash with zero bytes in it.
//
// Threads: any.

#include "luahost/method/LuaArgs.h"
#include "luahost/method/LuaHex.h"

namespace tessary::luahost {

inline bool ReadHash20(const ArgValue& text, BYTE (&hash)[20]) {
  return text.length == 40 && LuaHexToBytes(text.text, 40, hash, sizeof hash) == 20;
}

}  // namespace tessary::luahost
