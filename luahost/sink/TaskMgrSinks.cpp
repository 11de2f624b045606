#include "luahost/sink/TaskMgrSinks.h"

#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/ManagerObjects.h"
#include "luahost/sink/SinkSources.h"
#include "task/ITask.h"
#include "task/ITaskBasic.h"
#include "task/ITaskExtra.h"
#include "task/channel/ITaskChannelInfo.h"
#include "task/detail/ITaskStatusDetail.h"
#include "tasktypes/p2sp/IP2spTask.h"
#include "tasktypes/p2sp/IP2spTaskStatusDetail.h"

namespace tessary::luahost {
namespace {

constexpr LuaDescriptorRow kTaskMgrEvents[] = {{0, u"Initialized"}, {1, u"Uninitializing"}, {2, u"Uninitialized"},
                                               {3, u"TaskCreated"}, {4, u"TaskDestroying"},  {5, u"TaskDestroyed"},
                                               {0, nullptr}};
constexpr LuaDescriptorRow kTaskBasicEvents[] = {
    {0, u"Initialized"},     {1, u"Uninitializing"},  {2, u"Uninitialized"},   {3, u"StatusChanged"},
    {4, u"InRecycleStateChanged"}, {5, u"CategoryChanged"}, {6, u"UserReadChanged"}, {7, u"PlayableChanged"},
    {8, u"BackgroundChanged"}, {9, u"ReInitialized"}, {0, nullptr}};
constexpr LuaDescriptorRow kTaskEvents[] = {
    {0, u"NameChanged"},   {1, u"DescriptionChanged"}, {2, u"ExtraPropertyChanged"}, {3, u"CacheLockLevelChanged"},
    {4, u"FileSafetyFlagChanged"}, {5, u"SavePathChanged"}, {6, u"PreStarted"}, {7, u"PreStopped"},
    {8, u"Loaded"},        {9, u"AdditionFlagChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kTaskExtraEvents[] = {{0, u"Loaded"}, {0, nullptr}};
constexpr LuaDescriptorRow kStatusDetailEvents[] = {{0, u"StatusDetailChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kP2spTaskEvents[] = {{0, u"UrlChanged"}, {1, u"ExtraPropertyChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kChannelInfoEvents[] = {{0, u"ChannelInfoChanged"}, {0, nullptr}};

int TaskMgr(lua_State* L) {
  PushTaskMgrObject(L);
  return 1;
}
auto TaskMgrAnd(ITaskBasic* task) {
  return [task](lua_State* L) {
    PushTaskMgrObject(L);
    PushObjectOrNil(L, names::kTaskBasic, task);
    return 2;
  };
}

}  // namespace

CTaskMgrEvent::CTaskMgrEvent() : CLuaEventSink(kTaskMgrEvents) {}
HRESULT CTaskMgrEvent::OnInitialized(ITaskMgr*) { return Deliver(0, TaskMgr); }
HRESULT CTaskMgrEvent::OnUninitializing(ITaskMgr*) { return Deliver(1, TaskMgr); }
HRESULT CTaskMgrEvent::OnUninitialized(ITaskMgr*) { return Deliver(2, TaskMgr); }
HRESULT CTaskMgrEvent::OnTaskCreated(ITaskMgr*, ITaskBasic* task) { return Deliver(3, TaskMgrAnd(task)); }
HRESULT CTaskMgrEvent::OnTaskDestroying(ITaskMgr*, ITaskBasic* task) { return Deliver(4, TaskMgrAnd(task)); }
HRESULT CTaskMgrEvent::OnTaskDestroyed(ITaskMgr*, ITaskBasic* task) { return Deliver(5, TaskMgrAnd(task)); }

CTaskBasicEvent::CTaskBasicEvent() : CLuaEventSink(kTaskBasicEvents) {}
HRESULT CTaskBasicEvent::OnInitialized(ITaskBasic* task) { return Deliver(0, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnUninitializing(ITaskBasic* task) { return Deliver(1, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnUninitialized(ITaskBasic* task) { return Deliver(2, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnStatusChanged(ITaskBasic* task, LONG previousStatus) {
  return Deliver(3, SourceAnd(names::kTaskBasic, task, previousStatus));
}
HRESULT CTaskBasicEvent::OnInRecycleStateChanged(ITaskBasic* task) {
  return Deliver(4, Source(names::kTaskBasic, task));
}
HRESULT CTaskBasicEvent::OnCategoryChanged(ITaskBasic* task) { return Deliver(5, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnUserReadChanged(ITaskBasic* task) { return Deliver(6, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnPlayableChanged(ITaskBasic* task) { return Deliver(7, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnBackgroundChanged(ITaskBasic* task) {
  return Deliver(8, Source(names::kTaskBasic, task));
}
HRESULT CTaskBasicEvent::OnReInitialized(ITaskBasic* task) { return Deliver(9, Source(names::kTaskBasic, task)); }

CTaskEvent::CTaskEvent() : CLuaEventSink(kTaskEvents) {}
HRESULT CTaskEvent::OnNameChanged(ITask* task) { return Deliver(0, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnDescriptionChanged(ITask* task) { return Deliver(1, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnExtraPropertyChanged(ITask* task, LONG propertyId) {
  return Deliver(2, SourceAnd(names::kTask, task, propertyId));
}
HRESULT CTaskEvent::OnCacheLockLevelChanged(ITask* task) { return Deliver(3, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnSavePathChanged(ITask* task) { return Deliver(5, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnPreStarted(ITask* task) { return Deliver(6, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnPreStopped(ITask* task) { return Deliver(7, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnLoaded(ITask* task) { return Deliver(8, Source(names::kTask, task)); }
// The flag, then 0, as scripts written for the event's first form expect.
HRESULT CTaskEvent::OnAdditionFlagChanged(ITask* task, LONG flag) {
  return Deliver(9, [task, flag](lua_State* L) {
    PushObjectOrNil(L, names::kTask, task);
    PushInt32(L, flag);
    lua_pushinteger(L, 0);
    return 3;
  });
}

CTaskExtraEvent::CTaskExtraEvent() : CLuaEventSink(kTaskExtraEvents) {}
HRESULT CTaskExtraEvent::OnLoaded(ITaskExtra* extra) { return Deliver(0, Source(names::kTaskExtra, extra)); }

CTaskStatusDetailEvent::CTaskStatusDetailEvent() : CLuaEventSink(kStatusDetailEvents) {}
HRESULT CTaskStatusDetailEvent::OnStatusDetailChanged(ITaskStatusDetail* detail, LONG changeMask) {
  return Deliver(0, SourceAnd(names::kTaskStatusDetail, detail, changeMask));
}

CP2spTaskEvent::CP2spTaskEvent() : CLuaEventSink(kP2spTaskEvents) {}
HRESULT CP2spTaskEvent::OnUrlChanged(IP2spTask* task) { return Deliver(0, Source(names::kP2spTask, task)); }
HRESULT CP2spTaskEvent::OnExtraPropertyChanged(IP2spTask* task, ULONG propertyId) {
  return Deliver(1, SourceAnd(names::kP2spTask, task, propertyId));
}

CP2spTaskStatusDetailEvent::CP2spTaskStatusDetailEvent() : CLuaEventSink(kStatusDetailEvents) {}
HRESULT CP2spTaskStatusDetailEvent::OnStatusDetailChanged(IP2spTaskStatusDetail* detail, LONG changeMask) {
  return Deliver(0, SourceAnd(names::kP2spTaskStatusDetail, detail, changeMask));
}

CTaskChannelInfoEvent::CTaskChannelInfoEvent() : CLuaEventSink(kChannelInfoEvents) {}
HRESULT CTaskChannelInfoEvent::OnChannelInfoChanged(ITaskChannelInfo* channelInfo, LONG changeMask) {
  return Deliver(0, SourceAnd(names::kTaskChannelInfo, channelInfo, changeMask));
}

}  // namespace tessary::luahost
