// Classes live in the registry, so that any state of the environment can
// push: registry[name] is the class's metatable (what luaL_checkudata
// compares with), and the class table of the runtime holds, per name, the
// methods, the parent's name and the class's own collector.
//
// Methods are found through the parent's name at lookup time, which lets a
// child be registered before its parent. Lua 5.1 reads "__gc" raw from the
// metatable at collection, so inheritance cannot go through __index: after
// every registration each class gets the collector of the nearest class up
// its parent chain that has one.

#include <string>

#include "host/runtime/LunarisEnv.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace {

using lunaris::EnvOf;
using lunaris::Report;

// Parent chains are one or two levels deep; a longer one is a cycle.
constexpr int kMaxDepth = 16;

constexpr char kMethods[] = "methods";
constexpr char kParent[] = "parent";
constexpr char kCollector[] = "collector";

void PushClasses(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&lunaris::kClassesKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes the class record of `name`, or nil.
void PushClassRecord(lua_State* L, const char* name) {
  PushClasses(L);
  lua_getfield(L, -1, name);
  lua_remove(L, -2);
}

// Pushes the parent's name of the record on top (or nil), keeping the record.
void PushParentName(lua_State* L) { lua_getfield(L, -1, kParent); }

// __index(object, key): the class's own methods, then the parent's, by name.
int IndexMethod(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));  // class name
  for (int depth = 0; depth < kMaxDepth && lua_isstring(L, -1); ++depth) {
    PushClassRecord(L, lua_tostring(L, -1));
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) break;  // a parent not registered yet
    lua_getfield(L, -1, kMethods);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);
    PushParentName(L);
    lua_remove(L, -2);
  }
  lua_pushnil(L);
  return 1;
}

// A script reaches every metamethod through debug.getmetatable and may call
// it with any value: each checks its receiver as the methods do.
int ToStringMethod(lua_State* L) {
  const char* className = lua_tostring(L, lua_upvalueindex(1));
  if (!QZLRT_IsKindOf(L, 1, className)) return luaL_typerror(L, 1, className);
  lua_pushfstring(L, "%s: %p", className, *static_cast<void* const*>(lua_touserdata(L, 1)));
  return 1;
}

// The __gc of a class: the collector runs protected (an error raised in a
// finalizer would escape into whatever allocation started the collection),
// and the block is emptied after it, so a resurrected object holds nothing.
// A receiver of another class is reported and left alone, for the same
// reason not raised.
int CollectMethod(lua_State* L) {
  if (!QZLRT_IsKindOf(L, 1, lua_tostring(L, lua_upvalueindex(2)))) {
    Report(EnvOf(L), std::string("__gc of ") + lua_tostring(L, lua_upvalueindex(2)) +
                         " called with an object of another class; nothing collected");
    return 0;
  }
  void** block = static_cast<void**>(lua_touserdata(L, 1));
  if (*block == nullptr) return 0;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  if (lua_pcall(L, 1, 0, 0) != 0) {
    Report(EnvOf(L), std::string("__gc of ") + lua_tostring(L, lua_upvalueindex(2)) + ": " +
                         (lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)"));
    lua_pop(L, 1);
  }
  *block = nullptr;
  return 0;
}

// Pushes the collector `name` answers with: its own or the nearest ancestor's.
void PushEffectiveCollector(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  for (int depth = 0; depth < kMaxDepth && lua_isstring(L, -1); ++depth) {
    PushClassRecord(L, lua_tostring(L, -1));
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) break;
    lua_getfield(L, -1, kCollector);
    if (!lua_isnil(L, -1)) {
      lua_remove(L, -2);
      return;
    }
    lua_pop(L, 1);
    PushParentName(L);
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
  lua_pushnil(L);
}

void ApplyInheritedCollectors(lua_State* L) {
  PushClasses(L);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pop(L, 1);
    const char* name = lua_tostring(L, -1);
    luaL_getmetatable(L, name);
    PushEffectiveCollector(L, name);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// Builds the class record from the method table; leaves nothing on the stack.
void StoreClassRecord(lua_State* L, const char* className, const QZLRT_METHOD* methods, const char* parentName) {
  PushClasses(L);
  lua_newtable(L);  // record
  lua_newtable(L);  // methods
  for (const QZLRT_METHOD* method = methods; method != nullptr && method->name != nullptr; ++method) {
    if (method->func == nullptr) continue;
    if (std::string(method->name) == "__gc") {
      lua_pushcfunction(L, method->func);
      lua_pushstring(L, className);
      lua_pushcclosure(L, CollectMethod, 2);
      lua_setfield(L, -3, kCollector);
    } else {
      lua_pushcfunction(L, method->func);
      lua_setfield(L, -2, method->name);
    }
  }
  lua_setfield(L, -2, kMethods);
  if (parentName != nullptr) {
    lua_pushstring(L, parentName);
    lua_setfield(L, -2, kParent);
  }
  lua_setfield(L, -2, className);
  lua_pop(L, 1);
}

}  // namespace

LUNARIS_API int QZLRT_RegisterClass(QZLRT_ENV* env, const char* className, const QZLRT_METHOD* methods,
                                    const char* parentName, intptr_t) {
  if (env == nullptr || className == nullptr) return 0;
  lunaris::CheckOwner(env);
  lua_State* L = env->L;
  const int top = lua_gettop(L);
  StoreClassRecord(L, className, methods, parentName);
  // A repeated name keeps its metatable, so objects pushed before stay of the class.
  luaL_newmetatable(L, className);
  lua_pushstring(L, className);
  lua_pushcclosure(L, IndexMethod, 1);
  lua_setfield(L, -2, "__index");
  lua_pushstring(L, className);
  lua_pushcclosure(L, ToStringMethod, 1);
  lua_setfield(L, -2, "__tostring");
  // getmetatable(object) gives the name: no script reaches the collector.
  lua_pushstring(L, className);
  lua_setfield(L, -2, "__metatable");
  lua_settop(L, top);
  ApplyInheritedCollectors(L);
  return 1;
}

LUNARIS_API int QZLRT_PushQZObject(lua_State* L, const char* className, void* object) {
  luaL_getmetatable(L, className);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    Report(EnvOf(L), std::string("push of an object of the unregistered class ") + className);
    lua_pushnil(L);
    return 0;
  }
  void** block = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
  *block = object;
  lua_insert(L, -2);
  lua_setmetatable(L, -2);
  return 1;
}

LUNARIS_API int QZLRT_RegisterGlobalObj(QZLRT_ENV* env, QZLRT_GLOBALOBJ object) {
  if (env == nullptr || object.objectName == nullptr || object.className == nullptr) return 0;
  QZLRT_RegisterClass(env, object.className, object.methods, nullptr, 0);
  void* native = object.getter != nullptr ? object.getter(0) : nullptr;
  QZLRT_PushQZObject(env->L, object.className, native);
  // The dotted name is one literal key: _G["A.B.C"].
  lua_setfield(env->L, LUA_GLOBALSINDEX, object.objectName);
  return 1;
}

LUNARIS_API int QZLRT_IsKindOf(lua_State* L, int index, const char* className) {
  // A class object is a block of one pointer; a script can dress any
  // userdata in a class's metatable through the debug library.
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(void*) || !lua_getmetatable(L, index)) {
    return 0;
  }
  const int top = lua_gettop(L) - 1;
  // Only a metatable the runtime registered names a class.
  lua_getfield(L, -1, "__metatable");
  int result = 0;
  if (lua_isstring(L, -1)) {
    luaL_getmetatable(L, lua_tostring(L, -1));
    const bool registered = lua_rawequal(L, -1, -3);
    lua_pop(L, 1);
    for (int depth = 0; registered && depth < kMaxDepth && lua_isstring(L, -1); ++depth) {
      if (std::string(lua_tostring(L, -1)) == className) {
        result = 1;
        break;
      }
      PushClassRecord(L, lua_tostring(L, -1));
      if (!lua_istable(L, -1)) break;
      PushParentName(L);
      lua_remove(L, -2);
      lua_remove(L, -2);
    }
  }
  lua_settop(L, top);
  return result;
}
