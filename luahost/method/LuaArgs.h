#pragma once

// Reading a Lua method's arguments into plain values before any C++ object
// exists: a Lua error is a longjmp here, which would skip destructors. The
// readers raise the argument error themselves, naming the argument.
//
// lua_Integer is 64 bits, so every 32-bit argument is range-checked rather
// than truncated; numbers are read as doubles first, since casting a double
// that does not fit (NaN, 2^63) is undefined.
//
// Threads: the owning thread (the Lua state's).

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

enum class Arg : uint8_t {
  Int32,       // checked number, -2^31 .. 2^31-1, truncated toward zero
  UInt32,      // checked number, -2^31 .. 2^32-1 (scripts see u32 values signed), low 32 bits
  LenientInt,  // a non-number reads as 0; a number -2^31 .. 2^32-1, its low 32 bits as signed
  U16,         // checked number, -2^15 .. 2^16-1, low 16 bits
  U8,          // checked number, -2^7 .. 2^8-1, low 8 bits
  I64,         // checked number, -2^63 .. 2^63 (exclusive), truncated toward zero
  Bool,        // Lua truth: nil and false are false, 0 is true
  OptBoolTrue, // Lua truth, except that an absent or nil value is true
  Text,        // checked string, cut at the first NUL
  OptText,     // as Text, but absent or nil reads as ""
  OptTag,      // as UInt32, but absent or nil reads as all ones (no tag)
  OptSize,     // as I64, but absent or nil reads as all 64 bits set (no size)
};

inline constexpr int kMaxArgs = 6;

struct ArgValue {
  int64_t integer;
  const char* text;  // into the Lua string, alive while it is on the stack
  size_t length;
};

// Trivially destructible on purpose: it lives across the readers' errors.
struct LuaArgs {
  ArgValue values[kMaxArgs];
  const ArgValue& operator[](int index) const { return values[index]; }
};

// Reads argument `index` as `kind`, raising the argument error when it is
// of the wrong type or out of range.
ArgValue ReadArg(lua_State* L, int index, Arg kind);

}  // namespace tessary::luahost
