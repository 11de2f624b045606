#pragma once

// One descriptor table per Lua class: each row names the method, the kinds
// of its arguments (from index 2), the one COM call and the kinds of its out
// values. Invoke<> turns a row into the lua_CFunction the runtime registers,
// with the rules every method shares:
//   1. the receiver at index 1 must be an object of the class or of one of
//      its descendants, else the argument error: no script can make a method
//      read another object's block;
//   2. a null holder or interface gives no values;
//   3. the arguments are read into plain values (LuaArgs) before any C++
//      object exists, since a Lua error is a longjmp;
//   4. the call and the pushes run inside a frame that catches every C++
//      exception; a Lua error, if any, is raised only after that frame's
//      destructors ran.
//
// Threads: the owning thread.

#include <array>
#include <cstdio>
#include <exception>
#include <span>
#include <utility>

#include "luahost/frame/LunarisImports.h"
#include "luahost/method/LuaArgs.h"
#include "luahost/method/LuaClassMethods.h"
#include "luahost/method/LuaOuts.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {

template <class Interface>
struct MethodRow {
  // A hand-written method for what a row cannot say (listeners, handlers,
  // objects): it gets the checked receiver's block and interface, reads its
  // own arguments first and runs its C++ work through RunGuarded.
  using Hook = int (*)(lua_State* L, void* block, Interface* object);

  const char* name;
  std::array<Arg, kMaxArgs> args;
  int argCount;
  HRESULT (*call)(Interface* object, const LuaArgs& args, LuaOuts& outs);
  std::array<Out, kMaxOuts> outs;
  int outCount;
  When when;
  Hook hook = nullptr;
  // A hook's arguments and results for the reference (docs/lua.md), as
  // "ARGUMENTS -> RESULTS"; a data row is described by its kinds.
  const char* signature = nullptr;
};

template <class Interface>
constexpr MethodRow<Interface> HookRow(const char* name, typename MethodRow<Interface>::Hook hook,
                                       const char* signature) {
  return {name, {}, 0, nullptr, {}, 0, When::Always, hook, signature};
}

// The class a table serves: its name and how a userdata block's pointer
// gives the interface (null: no values).
template <class Interface, size_t N>
struct ClassTable {
  const char* className;
  Interface* (*resolve)(void* block);
  std::array<MethodRow<Interface>, N> rows;
  // The class's collector, the first record of its table; null for none.
  lua_CFunction collector = nullptr;
};

namespace detail {

constexpr size_t kErrorSize = 256;

}  // namespace detail

// Runs `work` (which pushes and returns the count of values) so that no C++
// exception leaves a Lua method: the Lua error is raised after `work`'s
// frame and its destructors are gone.
template <class Work>
int RunGuarded(lua_State* L, const char* name, Work work) {
  char error[detail::kErrorSize] = "";
  int pushed = -1;
  try {
    pushed = work();
  } catch (const std::exception& exception) {
    std::snprintf(error, sizeof error, "%s: %s", name, exception.what());
  } catch (...) {
    std::snprintf(error, sizeof error, "%s: unexpected native error", name);
  }
  if (pushed < 0) return luaL_error(L, "%s", error);
  return pushed;
}

template <const auto& Table, size_t Index>
int Invoke(lua_State* L) {
  const auto& row = Table.rows[Index];
  if (!QZLRT_IsKindOf(L, 1, Table.className)) return luaL_typerror(L, 1, Table.className);
  void* block = *static_cast<void**>(lua_touserdata(L, 1));
  auto* object = block == nullptr ? nullptr : Table.resolve(block);
  if (object == nullptr) return 0;
  if (row.hook != nullptr) return row.hook(L, block, object);
  LuaArgs args;
  for (int i = 0; i < row.argCount; ++i) args.values[i] = ReadArg(L, i + 2, row.args[i]);
  return RunGuarded(L, row.name, [&] {
    LuaOuts outs;
    const HRESULT hr = row.call(object, args, outs);
    PushResultCode(L, hr);
    if (row.when == When::OnSuccess && FAILED(hr)) return 1;
    int pushed = 1;
    for (int i = 0; i < row.outCount; ++i) pushed += PushOut(L, outs[i], row.outs[i]);
    return pushed;
  });
}

template <size_t N>
struct ClassMethods {
  std::array<QZLRT_METHOD, N + 2> table;
  std::array<MethodDoc, N> docs;
  constexpr operator LuaClassMethods() const { return {table.data(), docs}; }
};

template <class Row>
constexpr MethodDoc DocOf(const Row& row) {
  return {row.name, row.args, row.argCount, row.outs, row.outCount, row.when, row.signature};
}

// The runtime's method table of a class table, null-terminated, and its
// methods' descriptions. Without a collector the table's first record has
// no function, which the runtime skips.
template <const auto& Table, size_t... Index>
constexpr auto MethodsOf(std::index_sequence<Index...>) {
  return ClassMethods<sizeof...(Index)>{
      {QZLRT_METHOD{"__gc", Table.collector, 0}, QZLRT_METHOD{Table.rows[Index].name, &Invoke<Table, Index>, 0}...,
       QZLRT_METHOD{nullptr, nullptr, 0}},
      {DocOf(Table.rows[Index])...}};
}

template <const auto& Table>
constexpr auto MethodsOf() {
  return MethodsOf<Table>(std::make_index_sequence<Table.rows.size()>{});
}

}  // namespace tessary::luahost
