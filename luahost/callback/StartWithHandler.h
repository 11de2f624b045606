#pragma once

// The shape of every asynchronous Lua method: read the fixed arguments and
// the cookie first (a wrong cookie is an argument error before anything is
// made), then make the completion object, fill it from the handler, start
// the operation with it and give the method's reference back.
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
#include "luahost/method/LuaArgs.h"
#include "luahost/method/LuaMethodTable.h"

namespace tessary::luahost {

enum class HandlerUse {
  Optional,  // absent or nil: no completion object; neither function nor table: no values
  Always,    // a completion object in every case; a handler that fills nothing leaves it empty
};

// The handler at `index`, its cookie at `index + 1`; `start(callback,
// cookie)` runs the operation (inside the guard, so it may build C++
// objects) and answers its result code, the method's one value.
template <class Callback, class Start>
int StartWithHandler(lua_State* L, const char* name, int index, HandlerUse use, Start start) {
  const bool present = lua_type(L, index) > 0;
  if (!present && use == HandlerUse::Optional) {
    return RunGuarded(L, name, [&] {
      PushResultCode(L, start(nullptr, 0));
      return 1;
    });
  }
  const bool fillable = lua_isfunction(L, index) || lua_istable(L, index);
  if (!fillable && use == HandlerUse::Optional) return 0;
  const auto cookie = static_cast<ULONG>(ReadArg(L, index + 1, Arg::UInt32).integer);
  return RunGuarded(L, name, [&] {
    platform::ComPtr<platform::ComObject<Callback>> callback;
    const HRESULT created = CreateLuaCallback(callback);
    if (FAILED(created)) {
      PushResultCode(L, created);
      return 1;
    }
    if (fillable) callback->Handlers().SetFromLua(L, index);
    PushResultCode(L, start(callback.Get(), cookie));
    return 1;
  });
}

}  // namespace tessary::luahost
