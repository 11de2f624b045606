/*
 * Turns a script's object argument into the borrowed interface its holder carries, after a class
 * check that raises the Lua argument error on a mismatch.
 */
#include "luahost/method/LuaObjectArgs.h"

#include "luahost/frame/CLuaHolder.h"
#include "luahost/frame/LunarisImports.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {

IUnknown* ReadObjectArg(lua_State* L, int index, const char* className, ObjectCheck check, bool optional) {
  if (optional && lua_isnoneornil(L, index)) return nullptr;
  void* userdata = nullptr;
  if (check == ObjectCheck::Exact) {
    userdata = luaL_checkudata(L, index, className);
  } else if (QZLRT_IsKindOf(L, index, className)) {
    userdata = lua_touserdata(L, index);
  } else {
    // Does not return: luaL_typerror leaves by longjmp, so `userdata` is set whenever the cast
    // below runs.
    luaL_typerror(L, index, className);
  }
  CLuaHolder* holder = HolderOf(*static_cast<void**>(userdata));
  return holder == nullptr ? nullptr : holder->Get();
}

}  // namespace tessary::luahost
