#pragma once

// The registration of the kernel's Lua classes with a host runtime's
// environment, in the order scripts rely on (a child may come before its
// parent; the runtime resolves parents by name).
//
// Threads: the owning thread.

#include <cstdint>
#include <span>

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

// One class the host registers; a global object's class also names the
// global and the getter of its native pointer.
struct LuaClassEntry {
  const char* name;
  const char* parent;  // null for none
  LuaClassMethods (*methods)();
  const char* globalObject = nullptr;
  void* (*getter)(intptr_t) = nullptr;
};

// Every class, in registration order.
std::span<const LuaClassEntry> LuaClasses();

void RegisterLuaClasses(QZLRT_ENV* env);

}  // namespace tessary::luahost
