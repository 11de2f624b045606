#pragma once

// The values of the common completion shape: source, result code, cookie.
//
// Threads: the owning thread.

#include "luahost/sink/LuaValuePush.h"

namespace tessary::luahost {

// `pushSource` pushes the source (one value).
template <class PushSource>
auto ResultAndCookie(PushSource pushSource, HRESULT result, ULONG cookie) {
  return [=](lua_State* L) {
    pushSource(L);
    PushInt32(L, result);
    PushInt32(L, cookie);
    return 3;
  };
}

}  // namespace tessary::luahost
