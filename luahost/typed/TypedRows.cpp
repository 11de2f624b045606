/*
 * Moves hashes and arrays between Lua and C++ for the typed rows. Array input takes two steps:
 * CheckArrayArg validates while no vector exists yet, then a reader walks the same argument again
 * to fill one, and BstrPointers turns texts into the raw pointers an operation takes. Output
 * leaves its value on top of the stack.
 */
#include "luahost/typed/TypedRows.h"

#include "luahost/method/LuaHex.h"
#include "luahost/method/LuaMethodFamilies.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {

void PushHashText(lua_State* L, const BYTE* bytes, size_t size, bool ok) {
  const std::string text = ok ? LuaBytesToHex(bytes, size) : std::string();
  lua_pushlstring(L, text.data(), text.size());
}

size_t CheckArrayArg(lua_State* L, int index, Arg kind, bool scalarAllowed) {
  // Without scalarAllowed a lone value falls through to the table check and raises its error
  // there.
  if (scalarAllowed && !lua_istable(L, index)) {
    ReadArg(L, index, kind);
    return 1;
  }
  luaL_checktype(L, index, LUA_TTABLE);
  const size_t count = lua_objlen(L, index);
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    ReadArg(L, -1, kind);
    lua_pop(L, 1);
  }
  return count;
}

std::vector<ULONG> ReadULongArray(lua_State* L, int index, Arg kind) {
  std::vector<ULONG> values;
  // A lone value becomes one element, so 7 and {7} read the same; whether that is allowed was
  // settled by CheckArrayArg.
  if (!lua_istable(L, index)) {
    values.push_back(static_cast<ULONG>(ReadArg(L, index, kind).integer));
    return values;
  }
  const size_t count = lua_objlen(L, index);
  values.reserve(count);
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    values.push_back(static_cast<ULONG>(ReadArg(L, -1, kind).integer));
    lua_pop(L, 1);
  }
  return values;
}

std::vector<platform::BstrHolder> ReadTextArray(lua_State* L, int index) {
  std::vector<platform::BstrHolder> texts;
  if (!lua_istable(L, index)) {
    texts.push_back(BstrOf(ReadArg(L, index, Arg::Text)));
    return texts;
  }
  const size_t count = lua_objlen(L, index);
  texts.reserve(count);
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    texts.push_back(BstrOf(ReadArg(L, -1, Arg::Text)));
    lua_pop(L, 1);
  }
  return texts;
}

std::vector<BSTR> BstrPointers(const std::vector<platform::BstrHolder>& texts) {
  std::vector<BSTR> pointers;
  pointers.reserve(texts.size());
  // The pointers are borrowed, so texts must outlive the returned vector.
  for (const auto& text : texts) pointers.push_back(text.Get());
  return pointers;
}

int PushULongTable(lua_State* L, const ULONG* values, ULONG count) {
  // No empty table stands for an empty array; callers add the returned 0 or 1 to their own result
  // count.
  if (values == nullptr || count == 0) return 0;
  lua_createtable(L, static_cast<int>(count), 0);
  for (ULONG i = 0; i < count; ++i) {
    lua_pushinteger(L, static_cast<lua_Integer>(values[i]));
    // Pops the value and shifts to Lua's base of one: {4, 9} becomes t[1] = 4, t[2] = 9.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

}  // namespace tessary::luahost
