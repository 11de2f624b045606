/*
 * Declares the sinks through which COM events about tasks reach Lua listeners. Each class
 * implements one event interface by way of CLuaEventSink, which supplies the listener container
 * and the IUnknown that is offered to the source. The classes add only a constructor, which passes
 * on the event table, and the overrides that deliver the events. They have no fields of their own,
 * and the result of an override is what Deliver returned.
 */
#pragma once

// The sinks of the task-manager holder: the task manager offers one sink to
// each of its firers that the sink answers. The sinks of the Bt, Bt-file,
// Emule, group and file-operator events join when those task interfaces do.
//
// Threads: the owning thread.

#include "foundation/event/TaskEvents.h"
#include "luahost/sink/CLuaEventSink.h"

namespace tessary::luahost {

// The definitions ignore the source pointer and push the manager object through PushTaskMgrObject.
// Only the task of the last three methods is passed on, as the listener's second argument.
class CTaskMgrEvent final : public CLuaEventSink<ITaskMgrEvent> {
 public:
  CTaskMgrEvent();
  HRESULT OnInitialized(ITaskMgr* source) override;
  HRESULT OnUninitializing(ITaskMgr* source) override;
  HRESULT OnUninitialized(ITaskMgr* source) override;
  HRESULT OnTaskCreated(ITaskMgr* source, ITaskBasic* task) override;
  HRESULT OnTaskDestroying(ITaskMgr* source, ITaskBasic* task) override;
  HRESULT OnTaskDestroyed(ITaskMgr* source, ITaskBasic* task) override;
};

// The order of declaration has no bearing on the event numbers: OnReInitialized stands second here
// but delivers index 9. Nor does it affect COM callers, as overrides keep the vtable slots of the
// interface.
class CTaskBasicEvent final : public CLuaEventSink<ITaskBasicEvent> {
 public:
  CTaskBasicEvent();
  HRESULT OnInitialized(ITaskBasic* task) override;
  HRESULT OnReInitialized(ITaskBasic* task) override;
  HRESULT OnUninitializing(ITaskBasic* task) override;
  HRESULT OnUninitialized(ITaskBasic* task) override;
  HRESULT OnStatusChanged(ITaskBasic* task, LONG previousStatus) override;
  HRESULT OnInRecycleStateChanged(ITaskBasic* task) override;
  HRESULT OnCategoryChanged(ITaskBasic* task) override;
  HRESULT OnUserReadChanged(ITaskBasic* task) override;
  HRESULT OnPlayableChanged(ITaskBasic* task) override;
  HRESULT OnBackgroundChanged(ITaskBasic* task) override;
};

// Listeners get the task under the class name names::kTask, where CTaskBasicEvent uses
// names::kTaskBasic.
class CTaskEvent final : public CLuaEventSink<ITaskEvent> {
 public:
  CTaskEvent();
  HRESULT OnSavePathChanged(ITask* task) override;
  HRESULT OnNameChanged(ITask* task) override;
  HRESULT OnDescriptionChanged(ITask* task) override;
  HRESULT OnExtraPropertyChanged(ITask* task, LONG propertyId) override;
  HRESULT OnCacheLockLevelChanged(ITask* task) override;
  HRESULT OnPreStarted(ITask* task) override;
  HRESULT OnPreStopped(ITask* task) override;
  HRESULT OnLoaded(ITask* task) override;
  // The only method here whose listener gets three arguments: the task, the flag and a constant 0.
  HRESULT OnAdditionFlagChanged(ITask* task, LONG flag) override;
};

class CTaskExtraEvent final : public CLuaEventSink<ITaskExtraEvent> {
 public:
  CTaskExtraEvent();
  HRESULT OnLoaded(ITaskExtra* extra) override;
};

// The mask is signed here and in the P2sp sink but unsigned in the Bt and Emule ones. Each type
// has to match its interface, or override stops the build.
class CTaskStatusDetailEvent final : public CLuaEventSink<ITaskStatusDetailEvent> {
 public:
  CTaskStatusDetailEvent();
  HRESULT OnStatusDetailChanged(ITaskStatusDetail* detail, LONG changeMask) override;
};

class CP2spTaskEvent final : public CLuaEventSink<IP2spTaskEvent> {
 public:
  CP2spTaskEvent();
  HRESULT OnUrlChanged(IP2spTask* task) override;
  HRESULT OnExtraPropertyChanged(IP2spTask* task, ULONG propertyId) override;
};

class CP2spTaskStatusDetailEvent final : public CLuaEventSink<IP2spTaskStatusDetailEvent> {
 public:
  CP2spTaskStatusDetailEvent();
  HRESULT OnStatusDetailChanged(IP2spTaskStatusDetail* detail, LONG changeMask) override;
};

class CBtTaskEvent final : public CLuaEventSink<IBtTaskEvent> {
 public:
  CBtTaskEvent();
  HRESULT OnSeedFileCopied(IBtTask* task) override;
  // Each count belongs to the array before it. A null array is accepted and reaches the listener
  // as nil, whatever its count says.
  HRESULT OnDownloadFileChanged(IBtTask* task, const ULONG* selected, ULONG selectedCount, const ULONG* deselected,
                                ULONG deselectedCount) override;
  HRESULT OnTrackerUrlChanged(IBtTask* task) override;
  HRESULT OnFileTrackedChanged(IBtTask* task) override;
  HRESULT OnExtraPropertyChanged(IBtTask* task, ULONG propertyId) override;
  HRESULT OnSeedingFailed(IBtTask* task) override;
  HRESULT OnDisplayNameChanged(IBtTask* task) override;
};

class CBtTaskStatusDetailEvent final : public CLuaEventSink<IBtTaskStatusDetailEvent> {
 public:
  CBtTaskStatusDetailEvent();
  HRESULT OnStatusDetailChanged(IBtTaskStatusDetail* detail, ULONG changeMask) override;
};

// None of these events brings a value, so a listener has to ask the file object it is given for
// the new state.
class CBtFileEvent final : public CLuaEventSink<IBtFileEvent> {
 public:
  CBtFileEvent();
  HRESULT OnDownloadChanged(IBtFile* file) override;
  HRESULT OnP2spTransferingChanged(IBtFile* file) override;
  HRESULT OnStatusChanged(IBtFile* file) override;
  HRESULT OnReceiveValidSizeChanged(IBtFile* file) override;
  HRESULT OnCidGcidReceived(IBtFile* file) override;
};

class CEmuleTaskEvent final : public CLuaEventSink<IEmuleTaskEvent> {
 public:
  CEmuleTaskEvent();
  HRESULT OnExtraPropertyChanged(IEmuleTask* task, ULONG propertyId) override;
};

class CEmuleTaskStatusDetailEvent final : public CLuaEventSink<IEmuleTaskStatusDetailEvent> {
 public:
  CEmuleTaskStatusDetailEvent();
  HRESULT OnStatusDetailChanged(IEmuleTaskStatusDetail* detail, ULONG changeMask) override;
};

// The arrays belong to the caller and are read in place, so they must stay valid for the whole
// call. Null tasks inside them are skipped and leave their position empty.
class CGroupTaskEvent final : public CLuaEventSink<IGroupTaskEvent> {
 public:
  CGroupTaskEvent();
  HRESULT OnTaskInserted(IGroupTask* group, ITaskBasic** tasks, ULONG count) override;
  HRESULT OnTaskRemoving(IGroupTask* group, ITaskBasic** tasks, ULONG count) override;
  HRESULT OnTaskRemoved(IGroupTask* group, ITaskBasic** tasks, ULONG count) override;
  // The two moves take a reason that the insert and remove events lack; it becomes the third Lua
  // argument.
  HRESULT OnTaskMoving(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) override;
  HRESULT OnTaskMoved(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) override;
  HRESULT OnDownloadSubTaskChanged(IGroupTask* group, const ULONG* added, ULONG addedCount, const ULONG* removed,
                                   ULONG removedCount) override;
};

// OnRemoteTaskStatusChanged is declared last but has event index 0, so take the numbers from the
// table and not from this order.
class CTaskFileOperatorEvent final : public CLuaEventSink<ITaskFileOperatorEvent> {
 public:
  CTaskFileOperatorEvent();
  HRESULT OnHeadFirstStatusChanged(ITaskFileOperator* fileOperator) override;
  HRESULT OnResourceStatusDetailChanged(ITaskFileOperator* fileOperator, LONG value) override;
  HRESULT OnRemoteTaskStatusChanged(ITaskFileOperator* fileOperator) override;
};

// Its single event passes on the channel info object and the change mask as one signed integer.
class CTaskChannelInfoEvent final : public CLuaEventSink<ITaskChannelInfoEvent> {
 public:
  CTaskChannelInfoEvent();
  HRESULT OnChannelInfoChanged(ITaskChannelInfo* channelInfo, LONG changeMask) override;
};

}  // namespace tessary::luahost
