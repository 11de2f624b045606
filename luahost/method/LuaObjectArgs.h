#pragma once

// Object arguments: the interface of a script's object of an expected
// class, read before any C++ object exists (a wrong object is the Lua
// argument error, a longjmp). The pointer is borrowed: the script's object
// keeps it alive for the call.
//
// Threads: the owning thread.

#include "tessary/Unknown.h"

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

enum class ObjectCheck {
  Exact,   // the class itself (the Lua library's user-data check)
  KindOf,  // the class or one of its registered descendants
};

// The holder's interface of the object at `index` (null for a holder
// without one). With `optional`, none or nil gives null.
IUnknown* ReadObjectArg(lua_State* L, int index, const char* className, ObjectCheck check, bool optional = false);

}  // namespace tessary::luahost
