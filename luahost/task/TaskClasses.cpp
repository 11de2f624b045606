/*
 * Lets a script read a basic task's identity and state, set its flags, and start, re-download,
 * stop or load it. Simple getters and setters are rows made from method pointers, while hooks
 * serve the calls whose arguments need their own reading. The asynchronous hooks first settle
 * where the optional handler stands, then give StartWithHandler a lambda that makes the interface
 * call with the callback and cookie it receives. Calls that belong to ITaskBasic2 query for it
 * each time. The hooks keep no state between calls.
 */
#include "luahost/task/TaskClasses.h"

#include "category/ICategory.h"
#include "luahost/callback/StartWithHandler.h"
#include "luahost/callback/TaskBasicCallbacks.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaCallRows.h"
#include "task/ITask.h"
#include "task/ITaskBasic.h"

namespace tessary::luahost {
namespace {

// A leading Lua boolean (a real boolean, not any truthy value) is the force
// flag; the handler and its cookie follow it. Start and re-download share it.
template <HRESULT (ITaskBasic::*Operation)(BOOL, ITaskBasicStartCallback*, ULONG)>
int StartAsync(lua_State* L, void*, ITaskBasic* task) {
  // Decides where the handler is looked for. With (true, handler, 5) the flag is at 2 and the
  // handler at 3; with (handler, 5) the handler is at 2 and force is FALSE. A nil at 2 is not a
  // boolean, so it counts as the handler's place.
  const bool hasFlag = lua_type(L, 2) == LUA_TBOOLEAN;
  const BOOL force = hasFlag && lua_toboolean(L, 2) ? TRUE : FALSE;
  return StartWithHandler<CTaskBasicStartCallbackImpl>(
      L, names::kTaskBasic, hasFlag ? 3 : 2, HandlerUse::Optional,
      [&](ITaskBasicStartCallback* callback, ULONG cookie) { return (task->*Operation)(force, callback, cookie); });
}
// There is no flag to skip here, so the handler is at 2 and its cookie follows.
int StopAsync(lua_State* L, void*, ITaskBasic* task) {
  return StartWithHandler<CTaskBasicStopCallbackImpl>(
      L, names::kTaskBasic, 2, HandlerUse::Optional,
      [&](ITaskBasicStopCallback* callback, ULONG cookie) { return task->Stop(callback, cookie); });
}

// Argument 2: TRUE loads to the full level, FALSE to the main level.
int LoadAsync(lua_State* L, void*, ITaskBasic* task) {
  // Lua truth applies: nil or a missing argument gives 0, and the number 0 gives 1. These levels
  // differ from those of the manager's LoadTaskAsync, which sends 2 and 1, so the two are not
  // interchangeable.
  const ULONG level = lua_toboolean(L, 2) ? 1 : 0;
  // The handler's place is fixed at 3, so a script that passes one must fill argument 2 as well.
  return StartWithHandler<CTaskBasicLoadCallbackImpl>(
      L, names::kTaskBasic, 3, HandlerUse::Optional,
      [&](ITaskBasicLoadCallback* callback, ULONG cookie) { return task->Load(level, callback, cookie); });
}

// A boolean is reason 1 or 0; an integer must be one of the reasons 0 to 3.
// Another integer is refused rather than sent as reason 0, which would be a
// different request.
int SetStopTaskReason(lua_State* L, void*, ITaskBasic* task) {
  constexpr int64_t kLastReason = 3;
  const bool isFlag = lua_type(L, 2) == LUA_TBOOLEAN;
  // Read outside the guarded body, before the interface pointer exists. The value stays 64-bit and
  // signed so that the range test sees a negative number before any cast.
  const int64_t reason = isFlag ? (lua_toboolean(L, 2) ? 1 : 0) : ReadArg(L, 2, Arg::Int32).integer;
  return RunGuarded(L, names::kTaskBasic, [&] {
    platform::ComPtr<ITaskBasic2> second;
    // Takes precedence over the range test: a task without ITaskBasic2 reports E_NOINTERFACE even
    // for a reason of 9.
    HRESULT hr = E_NOINTERFACE;
    if (SUCCEEDED(task->QueryInterface(IID_ITaskBasic2, second.OutVoid())) && second) {
      // true is sent as 1 and 3 as 3; 4 and -1 give E_INVALIDARG without reaching the task. The
      // cast to ULONG is reached only for 0 to 3.
      hr = reason < 0 || reason > kLastReason ? E_INVALIDARG : second->SetStopTaskReason(static_cast<ULONG>(reason));
    }
    PushResultCode(L, hr);
    return 1;
  });
}

// ITaskBasic2 methods, which kBasicRows can take only through Queried because the object holds an
// ITaskBasic.
constexpr auto kSetFreeFromSchedule = ValueIn<&ITaskBasic2::SetFreeFromSchedule, Arg::Bool>("SetFreeFromSchedule");
constexpr auto kIsFreeFromSchedule = ResultOnly<&ITaskBasic2::IsFreeFromSchedule>("IsFreeFromSchedule");

constexpr auto kBasicRows = std::to_array<MethodRow<ITaskBasic>>({
    HookRow<ITaskBasic>("GetTask", &ObjectOut<ITask, &ITaskBasic::GetTask, names::kTask>, "-> hr, Task?"),
    ValueOut<&ITaskBasic::GetId, Out::U64>("GetId"),
    ValueOut<&ITaskBasic::GetType>("GetType"),
    ValueOut<&ITaskBasic::GetStatus>("GetStatus"),
    ResultOnly<&ITaskBasic::IsInRecycle>("IsInRecycle"),
    HookRow<ITaskBasic>("GetCategory", &ObjectOut<ICategory, &ITaskBasic::GetCategory, names::kCategory>,
                        "-> hr, Category?"),
    HookRow<ITaskBasic>("GetGroupTask", &ObjectOut<ITaskBasic, &ITaskBasic::GetGroupTask, names::kTaskBasic>,
                        "-> hr, TaskBasic?"),
    ValueIn<&ITaskBasic::SetUserRead, Arg::Bool>("SetUserRead"),
    ResultOnly<&ITaskBasic::IsUserRead>("IsUserRead"),
    ValueIn<&ITaskBasic::SetPlayable, Arg::Bool>("SetPlayable"),
    ResultOnly<&ITaskBasic::IsPlayable>("IsPlayable"),
    ValueIn<&ITaskBasic::SetBackground, Arg::Bool>("SetBackground"),
    ResultOnly<&ITaskBasic::IsBackground>("IsBackground"),
    HookRow<ITaskBasic>("StartAsync", &StartAsync<&ITaskBasic::Start>, "[bool force], [handler, uint32 cookie] -> hr"),
    HookRow<ITaskBasic>("ReDownloadAsync", &StartAsync<&ITaskBasic::ReDownload>,
                        "[bool force], [handler, uint32 cookie] -> hr"),
    HookRow<ITaskBasic>("StopAsync", &StopAsync, "[handler, uint32 cookie] -> hr"),
    HookRow<ITaskBasic>("LoadAsync", &LoadAsync, "bool full, [handler, uint32 cookie] -> hr"),
    ResultOnly<&ITaskBasic::RemoveToRecycle>("RemoveToRecycle"),
    ResultOnly<&ITaskBasic::RecoverFromRecycle>("RecoverFromRecycle"),
    ResultOnly<&ITaskBasic::IsDestroyed>("IsDestroyed"),
    ResultOnly<&ITaskBasic::AddDataFileReference>("AddDataFileReference"),
    ResultOnly<&ITaskBasic::ReleaseDataFile>("ReleaseDataFile"),
    In<&ITaskBasic::SetTagValue, Arg::UInt32, Arg::OptBoolTrue>("SetTagValue"),
    ValueOut<&ITaskBasic::GetTagValue>("GetTagValue"),
    HookRow<ITaskBasic>("SetStopTaskReason", &SetStopTaskReason, "bool or int32 reason (0..3) -> hr"),
    Queried<ITaskBasic, kSetFreeFromSchedule>(),
    Queried<ITaskBasic, kIsFreeFromSchedule>(),
});
// The hooks above receive their ITaskBasic pointer by way of this table's HeldAs entry.
constexpr ClassTable<ITaskBasic, kBasicRows.size()> kBasicTable{names::kTaskBasic, HeldAs<ITaskBasic>, kBasicRows,
                                                                CollectLuaHolder};
constexpr auto kBasicMethods = MethodsOf<kBasicTable>();

}  // namespace

LuaClassMethods TaskBasicMethods() { return kBasicMethods; }

}  // namespace tessary::luahost
