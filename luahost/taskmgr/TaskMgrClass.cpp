#include "luahost/taskmgr/TaskMgrClass.h"

#include <vector>

#include "luahost/callback/StartWithHandler.h"
#include "luahost/callback/TaskMgrCallbacks.h"
#include "luahost/frame/CLuaManagers.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/method/LuaObjectArgs.h"
#include "luahost/sink/SinkListeners.h"
#include "task/ITaskBasic.h"
#include "taskmgr/IEnumTask.h"
#include "taskmgr/ITaskMgr.h"
#include "tasktypes/p2sp/IP2spTask.h"

namespace tessary::luahost {
namespace {

using Row = MethodRow<ITaskMgr>;

ITaskMgr* ManagerOf(void* block) { return static_cast<CLuaTaskMgr*>(block)->Manager(); }

using Sinks = HolderSinkRows<CLuaTaskMgr, ITaskMgr, &ITaskMgr::AttachListener, &ITaskMgr::DetachListener>;

// An optional code page: absent or nil is -1.
ULONG CodePageAt(lua_State* L, int index) {
  return lua_type(L, index) > 0 ? static_cast<ULONG>(ReadArg(L, index, Arg::UInt32).integer) : 0xFFFFFFFFu;
}

int CreateP2spTask(lua_State* L, void*, ITaskMgr* manager) {
  ArgValue texts[5];
  for (int i = 0; i < 5; ++i) texts[i] = ReadArg(L, 2 + i, Arg::Text);
  const ULONG urlCodePage = CodePageAt(L, 7);
  const ULONG referenceCodePage = CodePageAt(L, 8);
  return RunGuarded(L, names::kTaskMgr, [&] {
    platform::BstrHolder bstrs[5];
    for (int i = 0; i < 5; ++i) bstrs[i] = BstrOf(texts[i]);
    platform::ComPtr<IP2spTask> task;
    PushResultCode(L, manager->CreateP2spTask(bstrs[0].Get(), bstrs[1].Get(), bstrs[2].Get(), bstrs[3].Get(),
                                              bstrs[4].Get(), urlCodePage, referenceCodePage, task.Out()));
    if (!task) return 1;
    PushLuaObject(L, names::kP2spTask, task.Get());
    return 2;
  });
}

int LoadInitiallyAsync(lua_State* L, void*, ITaskMgr* manager) {
  return StartWithHandler<CTaskMgrLoadInitiallyCallbackImpl>(
      L, names::kTaskMgr, 2, HandlerUse::Optional, [&](ITaskMgrLoadInitiallyCallback* callback, ULONG cookie) {
        return manager->LoadInitiallyAsync(callback, cookie);
      });
}

// Argument 2 must be a table of basic-task objects, each checked before
// anything is made; 3: TRUE loads to the full level, FALSE to the main one;
// 4: optional handlers; 5: the cookie, required in every case.
int LoadTaskAsync(lua_State* L, void*, ITaskMgr* manager) {
  luaL_checktype(L, 2, LUA_TTABLE);
  const size_t count = lua_objlen(L, 2);
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, static_cast<int>(i));
    ReadObjectArg(L, -1, names::kTaskBasic, ObjectCheck::Exact);
    lua_pop(L, 1);
  }
  const ULONG level = lua_toboolean(L, 3) ? 2 : 1;
  const auto cookie = static_cast<ULONG>(ReadArg(L, 5, Arg::UInt32).integer);
  return StartWithHandler<CTaskMgrLoadTaskCallbackImpl>(
      L, names::kTaskMgr, 4, HandlerUse::Optional, [&](ITaskMgrLoadTaskCallback* callback, ULONG) {
        std::vector<ITaskBasic*> tasks;
        for (size_t i = 1; i <= count; ++i) {
          lua_rawgeti(L, 2, static_cast<int>(i));
          tasks.push_back(static_cast<ITaskBasic*>(ReadObjectArg(L, -1, names::kTaskBasic, ObjectCheck::Exact)));
          lua_pop(L, 1);
        }
        return manager->LoadTaskAsync(tasks.empty() ? nullptr : tasks.data(), static_cast<ULONG>(tasks.size()),
                                      level, callback, cookie);
      });
}

int EnumTask(lua_State* L, void*, ITaskMgr* manager) {
  const auto kind = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return RunGuarded(L, names::kTaskMgr, [&] {
    platform::ComPtr<IEnumTask> enumerator;
    PushResultCode(L, manager->EnumTask(kind, enumerator.Out()));
    if (!enumerator) return 1;
    PushLuaObject(L, names::kEnumTask, enumerator.Get());
    return 2;
  });
}

int GetTaskFromId(lua_State* L, void*, ITaskMgr* manager) {
  const auto id = static_cast<ULONGLONG>(ReadArg(L, 2, Arg::I64).integer);
  return RunGuarded(L, names::kTaskMgr, [&] {
    platform::ComPtr<ITaskBasic> task;
    PushResultCode(L, manager->GetTaskFromId(id, task.Out()));
    if (!task) return 1;
    PushLuaObject(L, names::kTaskBasic, task.Get());
    return 2;
  });
}

constexpr auto kRows = std::to_array<Row>({
    Sinks::Attach<&CLuaTaskMgr::taskMgrEvent>("AttachTaskMgrEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskMgrEvent>("DetachTaskMgrEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskBasicEvent>("AttachTaskBasicEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskBasicEvent>("DetachTaskBasicEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskEvent>("AttachTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskEvent>("DetachTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskStatusDetailEvent>("AttachTaskStatusDetailEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskStatusDetailEvent>("DetachTaskStatusDetailEvent"),
    Sinks::Attach<&CLuaTaskMgr::p2spTaskEvent>("AttachP2spTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::p2spTaskEvent>("DetachP2spTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::p2spTaskStatusDetailEvent>("AttachP2spTaskStatusDetailEvent"),
    Sinks::Detach<&CLuaTaskMgr::p2spTaskStatusDetailEvent>("DetachP2spTaskStatusDetailEvent"),
    Sinks::Attach<&CLuaTaskMgr::btTaskEvent>("AttachBtTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::btTaskEvent>("DetachBtTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::btTaskStatusDetailEvent>("AttachBtTaskStatusDetailEvent"),
    Sinks::Detach<&CLuaTaskMgr::btTaskStatusDetailEvent>("DetachBtTaskStatusDetailEvent"),
    Sinks::Attach<&CLuaTaskMgr::btFileEvent>("AttachBtFileEvent"),
    Sinks::Detach<&CLuaTaskMgr::btFileEvent>("DetachBtFileEvent"),
    Sinks::Attach<&CLuaTaskMgr::emuleTaskEvent>("AttachEmuleTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::emuleTaskEvent>("DetachEmuleTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::emuleTaskStatusDetailEvent>("AttachEmuleTaskStatusDetailEvent"),
    Sinks::Detach<&CLuaTaskMgr::emuleTaskStatusDetailEvent>("DetachEmuleTaskStatusDetailEvent"),
    Sinks::Attach<&CLuaTaskMgr::groupTaskEvent>("AttachGroupTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::groupTaskEvent>("DetachGroupTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskExtraEvent>("AttachTaskExtraEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskExtraEvent>("DetachTaskExtraEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskChannelInfoEvent>("AttachTaskExtraChannelInfoEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskChannelInfoEvent>("DetachTaskExtraChannelInfoEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskFileOperatorEvent>("AttachTaskFileOperatorEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskFileOperatorEvent>("DetachTaskFileOperatorEvent"),
    HookRow<ITaskMgr>("CreateP2spTask", &CreateP2spTask),
    HookRow<ITaskMgr>("LoadInitiallyAsync", &LoadInitiallyAsync),
    HookRow<ITaskMgr>("LoadTaskAsync", &LoadTaskAsync),
    HookRow<ITaskMgr>("EnumTask", &EnumTask),
    HookRow<ITaskMgr>("GetTaskFromId", &GetTaskFromId),
});

constexpr ClassTable<ITaskMgr, kRows.size()> kTable{names::kTaskMgr, ManagerOf, kRows};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

const QZLRT_METHOD* TaskMgrMethods() { return kMethods.data(); }

}  // namespace tessary::luahost
