#include "luahost/taskmgr/TaskMgrClass.h"

#include "luahost/frame/CLuaManagers.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaMethodFamilies.h"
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
    Sinks::Attach<&CLuaTaskMgr::taskExtraEvent>("AttachTaskExtraEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskExtraEvent>("DetachTaskExtraEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskChannelInfoEvent>("AttachTaskExtraChannelInfoEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskChannelInfoEvent>("DetachTaskExtraChannelInfoEvent"),
    HookRow<ITaskMgr>("CreateP2spTask", &CreateP2spTask),
    HookRow<ITaskMgr>("EnumTask", &EnumTask),
    HookRow<ITaskMgr>("GetTaskFromId", &GetTaskFromId),
});

constexpr ClassTable<ITaskMgr, kRows.size()> kTable{names::kTaskMgr, ManagerOf, kRows};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

const QZLRT_METHOD* TaskMgrMethods() { return kMethods.data(); }

}  // namespace tessary::luahost
