/*
 * Creates and destroys the Lua environment and leads from any bare lua_State back to it. Creation
 * stores the env, an empty class table and the traceback function in the Lua registry, which all
 * coroutines of a state share, so error reports and class lookups find them from whichever one is
 * running. An error is counted in the env before its text goes to the reporter or, without one, to
 * standard error.
 */
#include "host/runtime/LunarisEnv.h"

#include <cassert>
#include <cstdio>

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>
}

namespace lunaris {

// Only the addresses of these three matter: distinct objects give distinct light userdata keys,
// which no string key can equal.
const char kEnvKey = 0;
const char kClassesKey = 0;
const char kTracebackKey = 0;

// An absent entry reads as nil, for which lua_touserdata gives null; the stack is left as it was.
QZLRT_ENV* EnvOf(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kEnvKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* env = static_cast<QZLRT_ENV*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return env;
}

void Report(QZLRT_ENV* env, const std::string& text) {
  if (env == nullptr) {
    std::fprintf(stderr, "lunaris: %s\n", text.c_str());
    return;
  }
  ++env->errors;
  if (env->reporter != nullptr) {
    env->reporter(env->reporterContext, text.c_str());
  } else {
    std::fprintf(stderr, "lunaris: %s\n", text.c_str());
  }
}

void CheckOwner([[maybe_unused]] const QZLRT_ENV* env) {
  assert(env == nullptr || env->owner == std::this_thread::get_id());
}

namespace {

void SetRegistryValue(lua_State* L, const char* key) {  // pops the value
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace
}  // namespace lunaris

LUNARIS_API QZLRT_ENV* QZLRT_CreateEnv(void) {
  lua_State* L = luaL_newstate();
  if (L == nullptr) return nullptr;
  luaL_openlibs(L);
  auto* env = new QZLRT_ENV;
  env->L = L;
  env->owner = std::this_thread::get_id();
  lua_pushlightuserdata(L, env);
  lunaris::SetRegistryValue(L, &lunaris::kEnvKey);
  lua_newtable(L);
  lunaris::SetRegistryValue(L, &lunaris::kClassesKey);
  // Kept aside so that a script replacing `debug` cannot break error reports.
  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  lua_getfield(L, -1, "traceback");
  lua_remove(L, -2);
  lunaris::SetRegistryValue(L, &lunaris::kTracebackKey);
  return env;
}

LUNARIS_API void QZLRT_DestroyEnv(QZLRT_ENV* env) {
  if (env == nullptr) return;
  lunaris::CheckOwner(env);
  // Closing runs the remaining collectors, which may report through EnvOf, so the env has to
  // outlive the Lua state.
  lua_close(env->L);
  delete env;
}

LUNARIS_API lua_State* QZLRT_GetState(QZLRT_ENV* env) { return env == nullptr ? nullptr : env->L; }

LUNARIS_API lua_State* QZLRT_MainState(lua_State* L) {
  QZLRT_ENV* env = lunaris::EnvOf(L);
  return env == nullptr ? L : env->L;
}

LUNARIS_API void QZLRT_SetReporter(QZLRT_ENV* env, QZLRT_REPORTER reporter, void* context) {
  if (env == nullptr) return;
  env->reporter = reporter;
  env->reporterContext = context;
}

LUNARIS_API unsigned QZLRT_ErrorCount(QZLRT_ENV* env) { return env == nullptr ? 0 : env->errors; }
