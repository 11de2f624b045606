#pragma once

// What a sink's listeners receive: the source object first, then values.
//
// Threads: the owning thread.

#include "luahost/sink/LuaValuePush.h"

namespace tessary::luahost {

// The source alone: an object of `className`, nil for a null pointer.
inline auto Source(const char* className, IUnknown* object) {
  return [className, object](lua_State* L) {
    PushObjectOrNil(L, className, object);
    return 1;
  };
}

// The source and one 32-bit integer.
inline auto SourceAnd(const char* className, IUnknown* object, int64_t value) {
  return [className, object, value](lua_State* L) {
    PushObjectOrNil(L, className, object);
    PushInt32(L, value);
    return 2;
  };
}

}  // namespace tessary::luahost
