#pragma once

// The values that sinks and callbacks hand to Lua functions, after the source.
//
// Threads: the owning thread.

#include <cstdint>

#include "luahost/frame/CLuaHolder.h"

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

// A 32-bit value with the sign scripts see (results, cookies, masks).
inline void PushInt32(lua_State* L, int64_t value) { lua_pushinteger(L, static_cast<int32_t>(value)); }

// Objects of `className` at their position + 1, null ones left out; nil
// for an empty array.
template <class Item>
void PushObjectTable(lua_State* L, const char* className, Item* const* items, ULONG count) {
  if (items == nullptr || count == 0) {
    lua_pushnil(L);
    return;
  }
  lua_createtable(L, static_cast<int>(count), 0);
  for (ULONG i = 0; i < count; ++i) {
    if (items[i] == nullptr) continue;
    PushLuaObject(L, className, items[i]);
    lua_rawseti(L, -2, static_cast<int>(i) + 1);
  }
}

// The array's 32-bit values at 1 to n; nil for an empty array.
inline void PushIntTable(lua_State* L, const ULONG* values, ULONG count) {
  if (values == nullptr || count == 0) {
    lua_pushnil(L);
    return;
  }
  lua_createtable(L, static_cast<int>(count), 0);
  for (ULONG i = 0; i < count; ++i) {
    PushInt32(L, values[i]);
    lua_rawseti(L, -2, static_cast<int>(i) + 1);
  }
}

// An object of `className`, or nil for a null pointer.
inline void PushObjectOrNil(lua_State* L, const char* className, IUnknown* object) {
  if (object == nullptr) {
    lua_pushnil(L);
  } else {
    PushLuaObject(L, className, object);
  }
}

}  // namespace tessary::luahost
