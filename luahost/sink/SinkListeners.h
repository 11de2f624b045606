#pragma once

// The Attach…Event and Detach…Event methods of the manager classes. A sink
// is offered to its COM source before its first listener and withdrawn
// after its last, so it is attached once however many functions listen.
//
// Threads: the owning thread.

#include "luahost/method/LuaMethodTable.h"
#include "luahost/method/LuaOuts.h"
#include "luahost/sink/CLuaEventSink.h"
#include "luahost/sink/LuaValuePush.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {

// Argument 2 the event's index or name, 3 the function. The result code of
// a failed offer alone; no values when no listener was added; else S_OK
// and the cookie.
template <class Source, class Interface>
int AttachSinkListener(lua_State* L, Source* source, HRESULT (Source::*attach)(IUnknown*),
                       HRESULT (Source::*detach)(IUnknown*), CLuaEventSink<Interface>& sink) {
  // Checked first, so no argument error can leave the sink offered.
  const int selector = lua_type(L, 2);
  if (selector != LUA_TNUMBER && selector != LUA_TSTRING) return luaL_typerror(L, 2, "event index or name");
  CLuaHostEventContainer& events = sink.Events();
  const bool offered = events.AttachmentCount() == 0;
  if (offered) {
    const HRESULT hr = (source->*attach)(sink.Unknown());
    if (FAILED(hr)) {
      PushResultCode(L, hr);
      return 1;
    }
  }
  const DWORD cookie = events.AttachFromLua(L, 2);
  if (cookie == 0) {
    // Nothing listens: withdraw what this call offered.
    if (offered && events.AttachmentCount() == 0) (source->*detach)(sink.Unknown());
    return 0;
  }
  PushResultCode(L, S_OK);
  PushInt32(L, cookie);
  return 2;
}

// Argument 2 the cookie. No values when it named no listener; the result
// code of a failed withdrawal (the listener is gone); else S_OK.
template <class Source, class Interface>
int DetachSinkListener(lua_State* L, Source* source, HRESULT (Source::*detach)(IUnknown*),
                       CLuaEventSink<Interface>& sink) {
  CLuaHostEventContainer& events = sink.Events();
  if (!events.DetachFromLua(L, 2)) return 0;
  HRESULT hr = S_OK;
  if (events.AttachmentCount() == 0) hr = (source->*detach)(sink.Unknown());
  PushResultCode(L, FAILED(hr) ? hr : S_OK);
  return 1;
}

// The Attach…Event and Detach…Event rows of a manager class whose holder
// (the receiver's block) embeds the sinks; `AttachCall` and `DetachCall`
// offer and withdraw a sink at the manager's interface.
template <class Holder, class Source, auto AttachCall, auto DetachCall>
struct HolderSinkRows {
  template <auto Sink>
  static int AttachHook(lua_State* L, void* block, Source* source) {
    return AttachSinkListener(L, source, AttachCall, DetachCall, static_cast<Holder*>(block)->*Sink);
  }
  template <auto Sink>
  static int DetachHook(lua_State* L, void* block, Source* source) {
    return DetachSinkListener(L, source, DetachCall, static_cast<Holder*>(block)->*Sink);
  }
  template <auto Sink>
  static constexpr MethodRow<Source> Attach(const char* name) {
    return HookRow<Source>(name, &AttachHook<Sink>, "event (index or name), function -> hr, int32 cookie");
  }
  template <auto Sink>
  static constexpr MethodRow<Source> Detach(const char* name) {
    return HookRow<Source>(name, &DetachHook<Sink>, "int32 cookie -> hr");
  }
};

}  // namespace tessary::luahost
