#pragma once

// The move between a plain object and the object of its type's class. Both
// objects hold the same plain pointer; only the class differs, and the
// typed class asks for its interface at each call.
//
// Threads: the owning thread.

#include <span>

#include "luahost/frame/CLuaHolder.h"
#include "luahost/method/LuaMethodTable.h"
#include "platform/com/ComPtr.h"

namespace tessary::luahost {

struct Derivation {
  const IID* iid;
  const char* className;
};

// The typed object alone, no result code: the class of the first interface
// in `derivations` that `object` answers; nothing when it answers none.
inline int PushDerivedObject(lua_State* L, IUnknown* object, std::span<const Derivation> derivations) {
  return RunGuarded(L, "GetDerivedObject", [&] {
    for (const Derivation& derivation : derivations) {
      platform::ComPtr<IUnknown> typed;
      if (FAILED(object->QueryInterface(*derivation.iid, typed.OutVoid())) || !typed) continue;
      PushLuaObject(L, derivation.className, object);
      return 1;
    }
    return 0;
  });
}

template <class Interface, const auto& Derivations>
int DerivedObject(lua_State* L, void*, Interface* object) {
  return PushDerivedObject(L, object, Derivations);
}

// The same object as one of the plain class `Class`, no result code.
template <class Interface, const char* Class>
int BasedObject(lua_State* L, void*, Interface* object) {
  return RunGuarded(L, Class, [&] {
    PushLuaObject(L, Class, object);
    return 1;
  });
}

}  // namespace tessary::luahost
