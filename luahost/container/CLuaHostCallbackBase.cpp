#include "luahost/container/CLuaHostCallbackBase.h"

#include <cstdint>

#include "luahost/container/LuaStateLife.h"
#include "luahost/frame/LunarisImports.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {

CLuaHostCallbackBase::~CLuaHostCallbackBase() { Unreference(); }

void CLuaHostCallbackBase::Unreference() {
  if (HasFunction() && reference_ != kNoReference) luaL_unref(state_, LUA_REGISTRYINDEX, reference_);
  reference_ = kNoReference;
}

void CLuaHostCallbackBase::SetFunction(lua_State* L, int reference) {
  Unreference();
  // The registry is shared by every state of the environment.
  state_ = QZLRT_MainState(L);
  stateOpen_ = WatchLuaState(state_);
  reference_ = reference == kNoReference ? luaL_ref(L, LUA_REGISTRYINDEX) : reference;
}

bool CLuaHostCallbackBase::Finish(int top, int nargs, int* result) const {
  const bool succeeded =
      QZLRT_LuaCall(state_, nargs, result != nullptr ? 1 : 0, u"QzGlobal.CLuaHostCallbackBase.CallInOutT(...)") == 0;
  if (succeeded && result != nullptr) {
    // lua_tointeger's reading, without its undefined cast of a huge number:
    // anything that is not a number of 64-bit range reads as 0.
    const lua_Number value = lua_tonumber(state_, -1);
    *result = value > -9223372036854775808.0 && value < 9223372036854775808.0
                  ? static_cast<int32_t>(static_cast<int64_t>(value))
                  : 0;
  }
  lua_settop(state_, top);
  return succeeded;
}

}  // namespace tessary::luahost
