/*
 * Fills callback slots from a Lua function or table in two passes. The first collects registry
 * references from the script's value; the second hands each one to its slot, which owns it from
 * then on.
 */
#include "luahost/container/CLuaHostCallbackContainer.h"

#include <string>
#include <utility>
#include <vector>

#include "utf8/Utf8Codec.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {

bool CLuaHostCallbackContainer::SetFromLua(lua_State* L, int index) {
  // Made absolute, because the pushes below would shift a relative index: with three values on the
  // stack, -1 becomes 3. Pseudo-indexes stay as they are.
  index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
  std::vector<std::pair<int, int>> found;  // slot index, registry reference
  if (lua_isfunction(L, index)) {
    lua_pushvalue(L, index);
    found.emplace_back(0, luaL_ref(L, LUA_REGISTRYINDEX));
  } else if (lua_istable(L, index)) {
    for (size_t slot = 0; slot < Size(); ++slot) {
      const CProfileCallback* item = GetByIndex(static_cast<int>(slot));
      if (item == nullptr) continue;
      const int top = lua_gettop(L);
      lua_rawgeti(L, index, static_cast<int>(slot) + 1);
      if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        // Raw, so no metamethod of a script's table can raise across this frame.
        lua_pushstring(L, utf8::Utf16ToUtf8(item->Row()->name).c_str());
        lua_rawget(L, index);
      }
      if (lua_isfunction(L, -1)) found.emplace_back(static_cast<int>(slot), luaL_ref(L, LUA_REGISTRYINDEX));
      lua_settop(L, top);
    }
  } else {
    return false;
  }
  for (const auto& [slot, reference] : found) {
    if (CProfileCallback* item = GetByIndex(slot)) {
      item->SetFunction(L, reference);
    } else {
      // No slot took this reference, so it is given back; otherwise the function would stay in the
      // registry.
      luaL_unref(L, LUA_REGISTRYINDEX, reference);
    }
  }
  return true;
}

}  // namespace tessary::luahost
