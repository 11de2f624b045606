#pragma once

// A fresh runtime environment per test, with a reporter that keeps every
// error text, and a helper that runs a chunk through the protected call.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/runtime/Lunaris.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::test {

class LuaRuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = QZLRT_CreateEnv();
    ASSERT_NE(env_, nullptr);
    L_ = QZLRT_GetState(env_);
    QZLRT_SetReporter(env_, &LuaRuntimeFixture::Record, &reports_);
  }
  void TearDown() override { QZLRT_DestroyEnv(env_); }

  // Runs `chunk`; its status (0 on success). The stack is as before.
  int Run(const std::string& chunk) {
    const int top = lua_gettop(L_);
    if (luaL_loadstring(L_, chunk.c_str()) != 0) {
      ADD_FAILURE() << lua_tostring(L_, -1);
      lua_settop(L_, top);
      return -1;
    }
    const int status = QZLRT_LuaCall(L_, 0, 0, u"test chunk");
    EXPECT_EQ(lua_gettop(L_), top);
    return status;
  }

  void SetGlobalObject(const char* name, const char* className, void* object) {
    ASSERT_EQ(QZLRT_PushQZObject(L_, className, object), 1);
    lua_setglobal(L_, name);
  }

  std::string GlobalString(const char* name) {
    lua_getglobal(L_, name);
    std::string value = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "<not a string>";
    lua_pop(L_, 1);
    return value;
  }

  void CollectAll() { lua_gc(L_, LUA_GCCOLLECT, 0); }

  static void Record(void* context, const char* text) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  }

  QZLRT_ENV* env_ = nullptr;
  lua_State* L_ = nullptr;
  std::vector<std::string> reports_;
};

}  // namespace tessary::test
