#pragma once

// The out values of one COM call and how they reach the script. The call
// fills the slots; the result code goes first, then each slot as its kind
// says, always or only when the code is not a failure.
//
// Threads: the owning thread.

#include <cstdint>

#include "platform/com/BstrHolder.h"
#include "tessary/Variant.h"

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

enum class Out : uint8_t {
  Int32,   // signed 32-bit (results, sizes, counts)
  UInt32,  // 0 .. 2^32-1
  U16,
  U64,     // a Lua number: above 2^53 it rounds
  Bool,
  Text,    // UTF-8 of the slot's BSTR; empty when none came back
  TextNonEmpty,  // as Text, but nothing at all for an empty or absent text
};

enum class When : uint8_t { Always, OnSuccess };

inline constexpr int kMaxOuts = 6;

struct OutSlot {
  uint64_t integer = 0;
  platform::BstrHolder text;
};

struct LuaOuts {
  OutSlot slots[kMaxOuts];
  OutSlot& operator[](int index) { return slots[index]; }
};

// Pushes `hr` as a signed 32-bit value; Lua scripts compare failures with negative numbers.
void PushResultCode(lua_State* L, HRESULT hr);
// Pushes one slot; the count of values pushed (0 or 1).
int PushOut(lua_State* L, const OutSlot& slot, Out kind);
// Pushes a number for VT_R8 and VT_I8 (signed), the UTF-8 text for VT_BSTR
// (empty for a null BSTR); nothing for any other kind. The count pushed.
int PushVariant(lua_State* L, const VARIANT& value);

}  // namespace tessary::luahost
