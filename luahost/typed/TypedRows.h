#pragma once

// What the classes of the typed task faces (Bt, Emule, Group and the
// objects beside them) share beyond the plain rows: the typed interface of
// a holder's base pointer, hash texts, objects and arrays in and out (the
// way back to the base class is BasedObject of task/DerivedObjects.h).
//
// Arrays from scripts are read in two passes: CheckArrayArg raises any
// argument error before a C++ object exists (a Lua error is a longjmp), and
// the readers then build the array inside the guarded frame.
//
// Threads: the owning thread.

#include <cstddef>
#include <type_traits>
#include <vector>

#include "luahost/frame/CLuaHolder.h"
#include "luahost/method/LuaArgs.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/task/DerivedObjects.h"
#include "platform/com/BstrHolder.h"

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

// The `Interface` of the holder's base pointer, borrowed: the holder keeps
// the object, and with it the interface, alive for the call. Null when the
// object has no such face, which gives the method no values.
template <class Interface>
Interface* QueriedAs(void* block) {
  IUnknown* base = HolderOf(block)->Get();
  if (base == nullptr) return nullptr;
  void* typed = nullptr;
  if (FAILED(base->QueryInterface(InterfaceIdOf(std::type_identity<Interface>{}), &typed)) || typed == nullptr) {
    return nullptr;
  }
  static_cast<IUnknown*>(typed)->Release();
  return static_cast<Interface*>(typed);
}

// `bytes` as upper-case hexadecimal digits, two per byte, first byte first;
// the empty string when `ok` is false.
void PushHashText(lua_State* L, const BYTE* bytes, size_t size, bool ok);

// The argument at `index` as an array of `kind` values: a table whose
// elements 1..n are each checked (or, with `scalarAllowed`, one such value
// standing for itself). The argument error otherwise. The element count.
size_t CheckArrayArg(lua_State* L, int index, Arg kind, bool scalarAllowed = false);
// The integers of an argument that CheckArrayArg accepted.
std::vector<ULONG> ReadULongArray(lua_State* L, int index, Arg kind);
// The texts of an argument that CheckArrayArg accepted, as BSTRs.
std::vector<platform::BstrHolder> ReadTextArray(lua_State* L, int index);
// The BSTR pointers of `texts`, as an operation takes them.
std::vector<BSTR> BstrPointers(const std::vector<platform::BstrHolder>& texts);

// A table of `values` (1..n), pushed only when there are any; the count pushed.
int PushULongTable(lua_State* L, const ULONG* values, ULONG count);

// A hash getter: hr, then the `Size` bytes as hexadecimal text on
// success and the empty string on failure, always.
template <auto Call, size_t Size>
int HashOut(lua_State* L, void*, family::ClassOf<Call>* o) {
  return RunGuarded(L, "hash", [&] {
    BYTE hash[Size] = {};
    const HRESULT hr = (o->*Call)(hash);
    PushResultCode(L, hr);
    PushHashText(L, hash, Size, SUCCEEDED(hr));
    return 2;
  });
}

// Pushes hr and then the object `call(out)` handed out as `Class`: when one
// came back, and with `When::OnSuccess` only after a success code.
template <class Object, const char* Class, When Pushed, class Call>
int PushObjectResult(lua_State* L, Call call) {
  return RunGuarded(L, Class, [&] {
    platform::ComPtr<Object> object;
    const HRESULT hr = call(object.Out());
    PushResultCode(L, hr);
    if (!object || (Pushed == When::OnSuccess && FAILED(hr))) return 1;
    PushLuaObject(L, Class, object.Get());
    return 2;
  });
}

// An object getter whose object is pushed only after a success code.
template <class Object, auto Call, const char* Class>
int ObjectOnSuccess(lua_State* L, void*, family::ClassOf<Call>* o) {
  return PushObjectResult<Object, Class, When::OnSuccess>(L, [&](Object** out) { return (o->*Call)(out); });
}

// An operation on one integer argument (a position, an index, a resource
// type) handing out an object, pushed as `Class` when one came back.
template <class Object, auto Call, const char* Class>
int ObjectAtOut(lua_State* L, void*, family::ClassOf<Call>* o) {
  const auto at = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return PushObjectResult<Object, Class, When::Always>(L, [&](Object** out) { return (o->*Call)(at, out); });
}

// Setting an array of positions from a table at 2 (with `scalarAllowed`,
// one position too): a pointer to the first, null for none, and the count.
template <auto Call, bool ScalarAllowed = false>
int PositionsIn(lua_State* L, void*, family::ClassOf<Call>* o) {
  CheckArrayArg(L, 2, Arg::UInt32, ScalarAllowed);
  return RunGuarded(L, "positions", [&] {
    const std::vector<ULONG> positions = ReadULongArray(L, 2, Arg::UInt32);
    PushResultCode(L, (o->*Call)(positions.empty() ? nullptr : positions.data(), static_cast<ULONG>(positions.size())));
    return 1;
  });
}

// Getting an array of positions: hr, then a table of them when any came
// back; the array goes back to the interface's `Free`.
template <auto Call, auto Free>
int PositionsOut(lua_State* L, void*, family::ClassOf<Call>* o) {
  return RunGuarded(L, "positions", [&] {
    ULONG* positions = nullptr;
    ULONG count = 0;
    PushResultCode(L, (o->*Call)(&positions, &count));
    const int pushed = PushULongTable(L, positions, count);
    if (positions != nullptr) (o->*Free)(positions);
    return 1 + pushed;
  });
}

}  // namespace tessary::luahost
