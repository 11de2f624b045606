// The group class has no parent: a script reaches the task methods through
// GetBasedObject. Every method asks the held task for IGroupTask.

#include "luahost/group/GroupTaskClasses.h"

#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/group/GroupTaskCallbacks.h"
#include "luahost/method/LuaObjectArgs.h"
#include "luahost/typed/TypedRows.h"
#include "task/ITaskBasic.h"
#include "task/ITaskExtra.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

using Group = IGroupTask;

// Also takes indexes counted from the top: InsertTask passes -1 for the table element it has just
// pushed.
ITaskBasic* BasicAt(lua_State* L, int index) {
  return static_cast<ITaskBasic*>(ReadObjectArg(L, index, names::kTaskBasic, ObjectCheck::Exact));
}

// 2: one task-basic object or a table of them; 3: the position, appending
// when absent. The pointers are borrowed from the script's objects.
int InsertTask(lua_State* L, void*, Group* group) {
  const bool many = lua_istable(L, 2);
  // An empty table gives 0. Lua 5.1 defines no single length for a table with holes, so the list
  // should be dense.
  const size_t count = many ? lua_objlen(L, 2) : 1;
  if (many) {
    // This pass only checks and drops the results. A Lua error raised for a bad element then
    // leaves before the vector exists, so no destructor is skipped, and before any task is
    // inserted.
    for (size_t i = 1; i <= count; ++i) {
      lua_rawgeti(L, 2, static_cast<int>(i));
      BasicAt(L, -1);
      lua_pop(L, 1);
    }
  } else {
    BasicAt(L, 2);
  }
  // A missing argument and an explicit nil both give 0xFFFFFFFF, the value for appending, which
  // leaves 0 usable as a position.
  const auto position =
      lua_isnoneornil(L, 3) ? 0xFFFFFFFFu : static_cast<ULONG>(ReadArg(L, 3, Arg::UInt32).integer);
  return RunGuarded(L, names::kGroupTask, [&] {
    std::vector<ITaskBasic*> tasks;
    if (!many) tasks.push_back(BasicAt(L, 2));
    // Reads the elements again, now to keep them. Each is popped at once, so a long table does not
    // grow the Lua stack; the pointers stay good because the table at 2 still refers to the
    // objects.
    for (size_t i = 1; many && i <= count; ++i) {
      lua_rawgeti(L, 2, static_cast<int>(i));
      tasks.push_back(BasicAt(L, -1));
      lua_pop(L, 1);
    }
    // An empty table reaches the group as a null pointer with count 0, and the group's own result
    // code goes back to the script.
    PushResultCode(L, group->InsertTask(tasks.empty() ? nullptr : tasks.data(), static_cast<ULONG>(tasks.size()),
                                        position));
    return 1;
  });
}

int GetSubTaskIndex(lua_State* L, void*, Group* group) {
  // Read before the guarded part, like the other arguments in these methods.
  ITaskBasic* task = BasicAt(L, 2);
  return RunGuarded(L, names::kGroupTask, [&] {
    ULONG position = 0;
    PushResultCode(L, group->GetSubTaskIndex(task, &position));
    // Pushed whatever the result code, so a script must look at the code first: after a failure
    // this is 0 unless the group wrote something else. The cast makes large values negative;
    // 0xFFFFFFFF arrives as -1.
    lua_pushinteger(L, static_cast<int32_t>(position));
    return 2;
  });
}

// 2: first position; 3: count; 4: TRUE for the full level; 5: optional
// handlers; 6: their cookie.
int LoadSubTaskAsync(lua_State* L, void*, Group* group) {
  const auto start = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  const auto count = static_cast<ULONG>(ReadArg(L, 3, Arg::UInt32).integer);
  // Follows Lua's truth rule: nil, false and a missing argument give FALSE, while the number 0
  // gives TRUE.
  const BOOL full = lua_toboolean(L, 4) ? TRUE : FALSE;
  // The lambda holds only the group's own call; the callback object and the cookie come from
  // StartWithHandler. It captures start, count and full by reference, so it must run before this
  // method returns and must not be stored.
  return StartWithHandler<CGroupTaskLoadSubTaskCallbackImpl>(
      L, names::kGroupTask, 5, HandlerUse::Optional, [&](IGroupTaskLoadSubTaskCallback* callback, ULONG cookie) {
        return group->LoadSubTaskAsync(start, count, full, callback, cookie);
      });
}

int SetDownloadTask(lua_State* L, void*, Group* group) {
  const auto position = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  // A missing flag counts as false here and switches the download off, unlike in DownloadInOrder,
  // where it means on.
  const BOOL download = lua_toboolean(L, 3) ? TRUE : FALSE;
  return RunGuarded(L, names::kGroupTask, [&] {
    PushResultCode(L, group->SetDownloadTask(position, download));
    return 1;
  });
}

// Absent or nil switches it on; only false switches it off.
int DownloadInOrder(lua_State* L, void*, Group* group) {
  // The conditional operator binds last, so the whole "or" is its condition. DownloadInOrder() and
  // DownloadInOrder(nil) give TRUE, DownloadInOrder(false) gives FALSE, and DownloadInOrder(0)
  // gives TRUE because 0 is true in Lua.
  const BOOL inOrder = lua_isnoneornil(L, 2) || lua_toboolean(L, 2) ? TRUE : FALSE;
  return RunGuarded(L, names::kGroupTask, [&] {
    PushResultCode(L, group->DownloadInOrder(inOrder));
    return 1;
  });
}

int GetSubTaskCountByStatus(lua_State* L, void*, Group* group) {
  const auto status = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return RunGuarded(L, names::kGroupTask, [&] {
    // Starts at 0 so that a failed call still pushes a defined second value.
    ULONG count = 0;
    PushResultCode(L, group->GetSubTaskCountByStatus(status, &count));
    lua_pushinteger(L, static_cast<int32_t>(count));
    return 2;
  });
}

// Calls that only pass one value in or out use the ready-made rows; hook rows serve those that
// need objects, tables, several arguments or defaults. The text in a hook row is written by hand
// and must be kept in step with its function. GetDownloadSubTask is paired with
// FreeDownloadSubTaskArray, because the array it returns has to go back to the group.
constexpr auto kGroupRows = std::to_array<MethodRow<Group>>({
    HookRow<Group>("GetBasedObject", &BasedObject<Group, names::kTask>, "-> Task"),
    HookRow<Group>("InsertTask", &InsertTask, "TaskBasic or {TaskBasic}, [uint32 position] -> hr"),
    ValueOut<&Group::GetSubTaskCount>("GetSubTaskCount"),
    HookRow<Group>("GetSubTask", &ObjectAtOut<ITaskBasic, &Group::GetSubTask, names::kTaskBasic>,
                   "uint32 -> hr, TaskBasic?"),
    HookRow<Group>("GetSubTaskIndex", &GetSubTaskIndex, "TaskBasic -> hr, int32 position"),
    HookRow<Group>("LoadSubTaskAsync", &LoadSubTaskAsync,
                   "uint32 first, uint32 count, bool full, [handler, uint32 cookie] -> hr"),
    HookRow<Group>("ResetDownloadSubTask", &PositionsIn<&Group::ResetDownloadSubTask, true>,
                   "uint32 or {uint32} positions -> hr"),
    HookRow<Group>("GetDownloadSubTask", &PositionsOut<&Group::GetDownloadSubTask, &Group::FreeDownloadSubTaskArray>,
                   "-> hr, {uint32}?"),
    HookRow<Group>("SetDownloadTask", &SetDownloadTask, "uint32 position, bool -> hr"),
    ValueIn<&Group::IsDownloadTask, Arg::UInt32>("IsDownloadTask"),
    HookRow<Group>("DownloadInOrder", &DownloadInOrder, "[bool=true] -> hr"),
    ResultOnly<&Group::IsDownloadInOrder>("IsDownloadInOrder"),
    ValueIn<&Group::SetDownloadingSubTaskCount, Arg::UInt32>("SetDownloadingSubTaskCount"),
    ValueOut<&Group::GetDownloadingSubTaskCount>("GetDownloadingSubTaskCount"),
    ValueIn<&Group::SetSmartMoveTimeout, Arg::UInt32>("SetSmartMoveTimeout"),
    ValueOut<&Group::GetSmartMoveTimeout>("GetSmartMoveTimeout"),
    HookRow<Group>("GetSubTaskCountByStatus", &GetSubTaskCountByStatus, "uint32 status -> hr, int32 count"),
});
// QueriedAs asks the held object for the interface, whereas HeldAs would merely cast the pointer,
// which is right only if the holder was filled with a pointer of that very type or a descendant.
constexpr ClassTable<Group, kGroupRows.size()> kGroupTable{names::kGroupTask, QueriedAs<Group>, kGroupRows,
                                                           CollectLuaHolder};
constexpr auto kGroupMethods = MethodsOf<kGroupTable>();

// The class adds just this one method; the registry names kTaskExtra as its parent.
constexpr auto kExtraRows = std::to_array<MethodRow<ITaskExtra>>({
    HookRow<ITaskExtra>("GetBasedObject", &BasedObject<ITaskExtra, names::kTaskExtra>, "-> TaskExtra"),
});
// A plain cast is enough here as long as objects of this class are pushed with an ITaskExtra
// pointer.
constexpr ClassTable<ITaskExtra, kExtraRows.size()> kExtraTable{names::kGroupTaskExtra, HeldAs<ITaskExtra>,
                                                                kExtraRows};
constexpr auto kExtraMethods = MethodsOf<kExtraTable>();

}  // namespace

LuaClassMethods GroupTaskMethods() { return kGroupMethods; }
LuaClassMethods GroupTaskExtraMethods() { return kExtraMethods; }

}  // namespace tessary::luahost
