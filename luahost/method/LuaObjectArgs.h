#pragma once

// Object arguments: the interface of a script's object of an expected
// class, read before any C++ object exists (a wrong object is the Lua
// argument error, a longjmp). The pointer is borrowed: the script's object
// keeps it alive for the call.
//
// Threads: the owning thread.

#include <cstddef>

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

// Visits the interfaces of argument `index`: one object of `className` or a
// table of them (each entry checked; a wrong one is the argument error).
// The pointers are borrowed from the script's objects. Callers run it once
// to check, allocating nothing, and again inside their guarded frame.
template <class Visit>
void VisitObjectsArg(lua_State* L, int index, const char* className, ObjectCheck check, Visit visit) {
  if (!lua_istable(L, index)) {
    visit(ReadObjectArg(L, index, className, check));
    return;
  }
  const size_t count = lua_objlen(L, index);
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    visit(ReadObjectArg(L, -1, className, check));
    lua_pop(L, 1);
  }
}

}  // namespace tessary::luahost
