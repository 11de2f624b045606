// The `lunaris` table of the command-line host and the pump behind it. A
// pump runs the kernel's work on this thread, listeners and handlers
// included; those must not pump again, or a command would complete inside
// another command's completion.

#include <chrono>
#include <climits>
#include <cstddef>
#include <thread>

#include "host/runtime/LunarisEnv.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace {

// Large enough for the kernel's MSG; the loop says how much it needs.
constexpr unsigned kMessageBufferSize = 256;
// How often a waiting pump looks at the queue again.
constexpr auto kIdlePoll = std::chrono::milliseconds(1);
// How often lunaris.wait asks its condition again.
constexpr int kWaitSliceMs = 10;

QZLRT_ENV* UpvalueEnv(lua_State* L) { return static_cast<QZLRT_ENV*>(lua_touserdata(L, lua_upvalueindex(1))); }

// The range is checked while the value is still a lua_Integer, before the cast could cut it down:
// -1 raises an argument error, and so does 2147483648 where lua_Integer is 64 bits wide.
int CheckedMilliseconds(lua_State* L, int index, lua_Integer fallback) {
  const lua_Integer ms = luaL_optinteger(L, index, fallback);
  luaL_argcheck(L, ms >= 0 && ms <= INT_MAX, index, "milliseconds out of range");
  return static_cast<int>(ms);
}

int Pump(lua_State* L) {
  QZLRT_ENV* env = UpvalueEnv(L);
  const int ms = CheckedMilliseconds(L, 1, 0);
  const int count = QZLRT_Pump(env, ms);
  if (count < 0) return luaL_error(L, "lunaris.pump called while messages are being pumped");
  lua_pushinteger(L, count);
  return 1;
}

int Wait(lua_State* L) {
  QZLRT_ENV* env = UpvalueEnv(L);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const int ms = CheckedMilliseconds(L, 2, 30000);
  // Refused up front: a nested QZLRT_Pump returns -1 at once, so the loop below would spin to its
  // deadline without dispatching anything.
  if (env->pumping) return luaL_error(L, "lunaris.wait called while messages are being pumped");
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is asked before the clock is read, so a wait of 0 ms still asks once, and the
  // last slice is followed by one more try. With 25 ms and an idle queue it is asked at about 0,
  // 10, 20 and 30 ms, so a wait can overrun by part of a slice.
  for (;;) {
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    const bool done = lua_toboolean(L, -1);
    lua_pop(L, 1);
    // A quit ends the wait early, with false unless the condition held on this very try.
    if (done || env->quit) {
      lua_pushboolean(L, done);
      return 1;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    QZLRT_Pump(env, kWaitSliceMs);
  }
  lua_pushboolean(L, 0);
  return 1;
}

int Quit(lua_State* L) {
  QZLRT_ENV* env = UpvalueEnv(L);
  const lua_Integer code = luaL_optinteger(L, 1, 0);
  luaL_argcheck(L, code >= INT_MIN && code <= INT_MAX, 1, "exit code out of range");
  // This only sets a flag: the calling script runs on, while pumps and waits stop at their next
  // check.
  env->quit = true;
  env->quitCode = static_cast<int>(code);
  return 0;
}

int Errors(lua_State* L) {
  lua_pushinteger(L, UpvalueEnv(L)->errors);
  return 1;
}

int CollectGarbage(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

}  // namespace

LUNARIS_API void QZLRT_OpenHostLibrary(QZLRT_ENV* env, const QZLRT_MESSAGE_LOOP* loop) {
  if (env == nullptr) return;
  lunaris::CheckOwner(env);
  // A loop whose message would not fit the pump's fixed buffer counts as no loop, and QZLRT_Pump
  // then returns 0.
  env->hasLoop = loop != nullptr && loop->peek != nullptr && loop->dispatch != nullptr &&
                 loop->messageSize <= kMessageBufferSize;
  if (env->hasLoop) env->loop = *loop;
  static constexpr luaL_Reg functions[] = {
      {"pump", Pump}, {"wait", Wait}, {"quit", Quit}, {"errors", Errors}, {"gc", CollectGarbage}, {nullptr, nullptr}};
  lua_State* L = env->L;
  lua_newtable(L);
  for (const luaL_Reg* function = functions; function->name != nullptr; ++function) {
    // Each function carries the env as its first upvalue, where UpvalueEnv reads it.
    lua_pushlightuserdata(L, env);
    lua_pushcclosure(L, function->func, 1);
    lua_setfield(L, -2, function->name);
  }
  lua_setfield(L, LUA_GLOBALSINDEX, "lunaris");
}

LUNARIS_API int QZLRT_QuitRequested(QZLRT_ENV* env, int* code) {
  if (env == nullptr || !env->quit) return 0;
  if (code != nullptr) *code = env->quitCode;
  return 1;
}

// Returns the number of messages dispatched, or -1 when called from inside a running pump.
LUNARIS_API int QZLRT_Pump(QZLRT_ENV* env, int ms) {
  if (env == nullptr) return 0;
  lunaris::CheckOwner(env);
  if (env->pumping) return -1;
  if (!env->hasLoop) return 0;
  env->pumping = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  alignas(std::max_align_t) unsigned char message[kMessageBufferSize];
  int count = 0;
  while (!env->quit) {
    if (env->loop.peek(message) != 0) {
      env->loop.dispatch(message);
      ++count;
      // With a positive `ms` the deadline is also checked after each message, so a queue that
      // keeps refilling cannot hold the pump much longer. With 0 the queue is drained until peek
      // finds it empty, including messages that dispatching adds.
      if (ms > 0 && std::chrono::steady_clock::now() >= end) break;
      continue;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(kIdlePoll);
  }
  env->pumping = false;
  return count;
}
