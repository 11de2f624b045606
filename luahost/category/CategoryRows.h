#pragma once

// What the category-manager, category and view classes share beyond the
// plain rows: task arrays out, index lists in, schedule strategies out and
// arrays of script objects in.
//
// Arrays from scripts are checked in full before the guarded frame (a Lua
// error is a longjmp) and built inside it.
//
// Threads: the owning thread.

#include <vector>

#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/method/LuaObjectArgs.h"
#include "luahost/sink/LuaValuePush.h"
#include "luahost/typed/TypedRows.h"
#include "task/ITaskBasic.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {

// Argument 2 as objects of `Class` for `Call(array, count)`, or with
// `WithIndex` `Call(array, count, index)` taking the index at argument 3.
// A null array for an empty table; the array holds no references.
template <class Item, auto Call, const char* Class, bool WithIndex>
int ObjectsIn(lua_State* L, void*, family::ClassOf<Call>* o) {
  VisitObjectsArg(L, 2, Class, ObjectCheck::KindOf, [](IUnknown*) {});  // the check pass allocates nothing
  const auto index = WithIndex ? static_cast<ULONG>(ReadArg(L, 3, Arg::UInt32).integer) : 0;
  return RunGuarded(L, Class, [&] {
    std::vector<Item*> items;
    VisitObjectsArg(L, 2, Class, ObjectCheck::KindOf,
                    [&](IUnknown* item) { items.push_back(static_cast<Item*>(item)); });
    Item** array = items.empty() ? nullptr : items.data();
    const auto count = static_cast<ULONG>(items.size());
    if constexpr (WithIndex) {
      PushResultCode(L, (o->*Call)(array, count, index));
    } else {
      PushResultCode(L, (o->*Call)(array, count));
    }
    return 1;
  });
}

// Argument 2 a table of lenient indexes, argument 3 the target index of kind
// `Target`: `Call(indexes, count, target)`.
template <auto Call, Arg Target>
int IndexesTo(lua_State* L, void*, family::ClassOf<Call>* o) {
  CheckArrayArg(L, 2, Arg::LenientInt);
  const auto target = static_cast<ULONG>(ReadArg(L, 3, Target).integer);
  return RunGuarded(L, "indexes", [&] {
    const std::vector<ULONG> indexes = ReadULongArray(L, 2, Arg::LenientInt);
    PushResultCode(L, (o->*Call)(indexes.empty() ? nullptr : indexes.data(), static_cast<ULONG>(indexes.size()),
                                 target));
    return 1;
  });
}

// hr, then a table of the task-basic objects when the array holds any; the
// array's references and the array go back after the push.
template <auto Call, auto Free, class Flag>
int AllTasksOut(lua_State* L, void*, family::ClassOf<Call>* o) {
  const Flag flag = lua_toboolean(L, 2) ? TRUE : FALSE;
  return RunGuarded(L, "GetAllTask", [&] {
    ITaskBasic** tasks = nullptr;
    ULONG count = 0;
    const HRESULT hr = (o->*Call)(flag, &tasks, &count);
    PushResultCode(L, hr);
    if (tasks == nullptr) return 1;
    const bool pushed = SUCCEEDED(hr) && count > 0;
    if (pushed) PushObjectTable(L, names::kTaskBasic, tasks, count);
    for (ULONG i = 0; i < count; ++i) {
      if (tasks[i] != nullptr) tasks[i]->Release();
    }
    (o->*Free)(tasks);
    return pushed ? 2 : 1;
  });
}

// hr; on success the view type, the maximum of running tasks and the stall
// seconds, from 2, -1 and -1 where the operation leaves them.
template <auto Call>
int ScheduleStrategyOut(lua_State* L, void*, family::ClassOf<Call>* o) {
  return RunGuarded(L, "GetScheduleStrategy", [&] {
    ULONG values[3] = {2, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const HRESULT hr = (o->*Call)(&values[0], &values[1], &values[2]);
    PushResultCode(L, hr);
    if (FAILED(hr)) return 1;
    for (ULONG value : values) PushInt32(L, value);
    return 4;
  });
}

// hr, then the operation's integer array as a table, or nil when empty.
// After a failure or an inconsistent answer (no array for a count): hr
// alone, or with `AlwaysTwo` hr and nil.
template <auto Call, auto Free, bool AlwaysTwo = false>
int IntArrayOrNil(lua_State* L, void*, family::ClassOf<Call>* o) {
  return RunGuarded(L, "array", [&] {
    ULONG* values = nullptr;
    ULONG count = 0;
    const HRESULT hr = (o->*Call)(&values, &count);
    PushResultCode(L, hr);
    const bool usable = SUCCEEDED(hr) && (values != nullptr || count == 0);
    if (usable) {
      PushIntTable(L, values, count);
    } else if (AlwaysTwo) {
      lua_pushnil(L);
    }
    if (values != nullptr) (o->*Free)(values);
    return usable || AlwaysTwo ? 2 : 1;
  });
}

}  // namespace tessary::luahost
