#pragma once

// Real tasks of a task world (a real task database and the scripted
// stand-in engine) handed to a real Lua state with every class registered,
// so a chunk calls the typed classes as a host script would.

#include <string>

#include "luahost/frame/CLuaHolder.h"
#include "luahost/frame/LuaClassRegistry.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::test {

template <class World>
class LuaTypesFixture : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    env_ = QZLRT_CreateEnv();
    ASSERT_NE(env_, nullptr);
    L_ = QZLRT_GetState(env_);
    luahost::RegisterLuaClasses(env_);
  }
  void TearDown() override {
    QZLRT_DestroyEnv(env_);
    World::TearDown();
  }

  // `pointer` as the global `name`, an object of `className`.
  void SetGlobal(const char* name, const char* className, IUnknown* pointer) {
    luahost::PushLuaObject(L_, className, pointer);
    lua_setglobal(L_, name);
  }

  // Runs `chunk`; the empty string when it ran through, else its error.
  std::string Run(const std::string& chunk) {
    if (luaL_loadstring(L_, chunk.c_str()) != 0 || lua_pcall(L_, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return error;
    }
    return "";
  }

  QZLRT_ENV* env_ = nullptr;
  lua_State* L_ = nullptr;
};

}  // namespace tessary::test
