#include "luahost/container/LuaStateLife.h"

#include <new>

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

// The registry key of the watch: this variable's address.
const char kWatchKey = 0;

using Flag = std::shared_ptr<bool>;

// A script can reach this finalizer through the registry and call it on
// anything, or twice: it acts only on the watch the registry still holds,
// and takes the watch out of the registry as it ends it.
int CloseWatch(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kWatchKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool isTheWatch = lua_type(L, 1) == LUA_TUSERDATA && lua_rawequal(L, 1, -1) != 0;
  lua_pop(L, 1);
  if (!isTheWatch) return 0;
  lua_pushlightuserdata(L, const_cast<char*>(&kWatchKey));
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  auto* flag = static_cast<Flag*>(lua_touserdata(L, 1));
  **flag = false;
  flag->~Flag();
  return 0;
}

}  // namespace

std::shared_ptr<const bool> WatchLuaState(lua_State* mainState) {
  lua_pushlightuserdata(mainState, const_cast<char*>(&kWatchKey));
  lua_rawget(mainState, LUA_REGISTRYINDEX);
  if (auto* kept = static_cast<Flag*>(lua_touserdata(mainState, -1))) {
    Flag flag = *kept;
    lua_pop(mainState, 1);
    return flag;
  }
  lua_pop(mainState, 1);
  lua_pushlightuserdata(mainState, const_cast<char*>(&kWatchKey));
  void* block = lua_newuserdata(mainState, sizeof(Flag));
  auto* flag = new (block) Flag(std::make_shared<bool>(true));
  lua_createtable(mainState, 0, 1);
  lua_pushcfunction(mainState, &CloseWatch);
  lua_setfield(mainState, -2, "__gc");
  lua_setmetatable(mainState, -2);
  lua_rawset(mainState, LUA_REGISTRYINDEX);
  return *flag;
}

}  // namespace tessary::luahost
