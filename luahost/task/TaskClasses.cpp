#include "luahost/task/TaskClasses.h"

#include "luahost/callback/StartWithHandler.h"
#include "luahost/callback/TaskBasicCallbacks.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "task/ITask.h"
#include "task/ITaskBasic.h"
#include "task/detail/ITaskStatusDetail.h"

namespace tessary::luahost {
namespace {

// A leading Lua boolean (a real boolean, not any truthy value) is the force
// flag; the handler and its cookie follow it.
int StartAsync(lua_State* L, void*, ITaskBasic* task) {
  const bool hasFlag = lua_type(L, 2) == LUA_TBOOLEAN;
  const BOOL force = hasFlag && lua_toboolean(L, 2) ? TRUE : FALSE;
  return StartWithHandler<CTaskBasicStartCallbackImpl>(
      L, names::kTaskBasic, hasFlag ? 3 : 2, HandlerUse::Optional,
      [&](ITaskBasicStartCallback* callback, ULONG cookie) { return task->Start(force, callback, cookie); });
}
int StopAsync(lua_State* L, void*, ITaskBasic* task) {
  return StartWithHandler<CTaskBasicStopCallbackImpl>(
      L, names::kTaskBasic, 2, HandlerUse::Optional,
      [&](ITaskBasicStopCallback* callback, ULONG cookie) { return task->Stop(callback, cookie); });
}

// Argument 2: TRUE loads to the full level, FALSE to the main level.
int LoadAsync(lua_State* L, void*, ITaskBasic* task) {
  const ULONG level = lua_toboolean(L, 2) ? 1 : 0;
  return StartWithHandler<CTaskBasicLoadCallbackImpl>(
      L, names::kTaskBasic, 3, HandlerUse::Optional,
      [&](ITaskBasicLoadCallback* callback, ULONG cookie) { return task->Load(level, callback, cookie); });
}

constexpr auto kBasicRows = std::to_array<MethodRow<ITaskBasic>>({
    HookRow<ITaskBasic>("GetTask", &ObjectOut<ITask, &ITaskBasic::GetTask, names::kTask>),
    ValueOut<&ITaskBasic::GetId, Out::U64>("GetId"),
    ValueOut<&ITaskBasic::GetType>("GetType"),
    ValueOut<&ITaskBasic::GetStatus>("GetStatus"),
    HookRow<ITaskBasic>("StartAsync", &StartAsync),
    HookRow<ITaskBasic>("StopAsync", &StopAsync),
    HookRow<ITaskBasic>("LoadAsync", &LoadAsync),
});
constexpr ClassTable<ITaskBasic, kBasicRows.size()> kBasicTable{names::kTaskBasic, HeldAs<ITaskBasic>, kBasicRows,
                                                                CollectLuaHolder};
constexpr auto kBasicMethods = MethodsOf<kBasicTable>();

// A parent class: its methods answer the typed task objects too.
constexpr auto kTaskRows = std::to_array<MethodRow<ITask>>({
    HookRow<ITask>("GetBasic", &ObjectOut<ITaskBasic, &ITask::GetBasic, names::kTaskBasic>),
    HookRow<ITask>("GetStatusDetail",
                   &ObjectOut<ITaskStatusDetail, &ITask::GetStatusDetail, names::kTaskStatusDetail>),
    ResultOnly<&ITask::Commit>("Commit"),
    ValueOut<&ITask::GetSavePath, Out::Text>("GetSavePath"),
    ValueOut<&ITask::GetName, Out::Text>("GetName"),
});
constexpr ClassTable<ITask, kTaskRows.size()> kTaskTable{names::kTask, HeldAs<ITask>, kTaskRows, CollectLuaHolder};
constexpr auto kTaskMethods = MethodsOf<kTaskTable>();

using Detail = ITaskStatusDetail;
constexpr auto kDetailRows = std::to_array<MethodRow<Detail>>({
    HookRow<Detail>("GetTask", &ObjectOut<ITask, &Detail::GetTask, names::kTask>),
    ValueOut<&Detail::GetReceiveSize, Out::U64>("GetReceiveSize"),
    ValueOut<&Detail::GetTotalReceiveSize, Out::U64>("GetTotalReceiveSize"),
    ValueOut<&Detail::GetDownloadSpeed>("GetDownloadSpeed"),
    ValueOut<&Detail::GetResourceSize, Out::U64>("GetResourceSize"),
});
constexpr ClassTable<Detail, kDetailRows.size()> kDetailTable{names::kTaskStatusDetail, HeldAs<Detail>, kDetailRows,
                                                              CollectLuaHolder};
constexpr auto kDetailMethods = MethodsOf<kDetailTable>();

}  // namespace

const QZLRT_METHOD* TaskBasicMethods() { return kBasicMethods.data(); }
const QZLRT_METHOD* TaskMethods() { return kTaskMethods.data(); }
const QZLRT_METHOD* TaskStatusDetailMethods() { return kDetailMethods.data(); }

}  // namespace tessary::luahost
