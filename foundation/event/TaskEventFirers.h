/*
 * Gives each sink interface of the task world a typed set of Fire operations over the shared
 * CEventFirerT. An operation only picks the interface method, forwards its arguments with the
 * source object first, and chooses between Fire and FireTimed; attaching sinks and looping over
 * them is left to the base. FireTimed also takes an EVENT_ number, which selects the statistics
 * entry and so must belong to the same event as the method beside it. The one operation that does
 * more is CTaskEventFirer::FirePreStarted, which runs an installed step first.
 */
#pragma once
// The sixteen firers of the task world, held by the task manager.
// Each Fire operation calls its event on every attached sink (see
// CEventFirerT) and answers S_OK; timed ones are counted into the
// statistics section. Owning thread only.

#include <functional>

#include "foundation/event/EventFirerT.h"
#include "foundation/event/StatisticsLayout.h"
#include "foundation/event/TaskEvents.h"

namespace QzGlobal {

// Reports on the manager itself and on the tasks it holds. None of these events is timed. Firing
// does not change the manager or the task, so the caller must fire at the right point of its own
// sequence.
class CTaskMgrEventFirer : public CEventFirerT<ITaskMgrEvent> {
 public:
  HRESULT FireInitialized(ITaskMgr* source) { return Fire(&ITaskMgrEvent::OnInitialized, source); }
  HRESULT FireUninitializing(ITaskMgr* source) { return Fire(&ITaskMgrEvent::OnUninitializing, source); }
  HRESULT FireUninitialized(ITaskMgr* source) { return Fire(&ITaskMgrEvent::OnUninitialized, source); }
  HRESULT FireTaskCreated(ITaskMgr* source, ITaskBasic* task) { return Fire(&ITaskMgrEvent::OnTaskCreated, source, task); }
  // Destroying and destroyed both hand the task pointer to the sinks, so the caller has to keep
  // the object alive until the second call has returned.
  HRESULT FireTaskDestroying(ITaskMgr* source, ITaskBasic* task) { return Fire(&ITaskMgrEvent::OnTaskDestroying, source, task); }
  HRESULT FireTaskDestroyed(ITaskMgr* source, ITaskBasic* task) { return Fire(&ITaskMgrEvent::OnTaskDestroyed, source, task); }
};

// Events common to tasks of any kind, typed on ITaskBasic. Apart from the status change they carry
// no value, so a sink that wants the new state has to ask the task for it.
class CTaskBasicEventFirer : public CEventFirerT<ITaskBasicEvent> {
 public:
  HRESULT FireInitialized(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnInitialized, task); }
  HRESULT FireReInitialized(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnReInitialized, task); }
  HRESULT FireUninitializing(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnUninitializing, task); }
  HRESULT FireUninitialized(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnUninitialized, task); }
  // The only timed event of this class. The extra argument is the status before the change, so the
  // caller must save it before it overwrites the status.
  HRESULT FireStatusChanged(ITaskBasic* task, LONG previousStatus) { return FireTimed(EVENT_TASK_BASIC_STATUS_CHANGED, &ITaskBasicEvent::OnStatusChanged, task, previousStatus); }
  HRESULT FireInRecycleStateChanged(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnInRecycleStateChanged, task); }
  HRESULT FireCategoryChanged(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnCategoryChanged, task); }
  HRESULT FireUserReadChanged(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnUserReadChanged, task); }
  HRESULT FirePlayableChanged(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnPlayableChanged, task); }
  HRESULT FireBackgroundChanged(ITaskBasic* task) { return Fire(&ITaskBasicEvent::OnBackgroundChanged, task); }
};

// Events typed on ITask rather than ITaskBasic. Three are timed: the extra property change, the
// pre-start and the load; the others go through plain Fire.
class CTaskEventFirer : public CEventFirerT<ITaskEvent> {
 public:
  HRESULT FireSavePathChanged(ITask* task) { return Fire(&ITaskEvent::OnSavePathChanged, task); }
  HRESULT FireNameChanged(ITask* task) { return Fire(&ITaskEvent::OnNameChanged, task); }
  HRESULT FireDescriptionChanged(ITask* task) { return Fire(&ITaskEvent::OnDescriptionChanged, task); }
  HRESULT FireExtraPropertyChanged(ITask* task, LONG propertyId) { return FireTimed(EVENT_TASK_EXTRA_PROPERTY_CHANGED, &ITaskEvent::OnExtraPropertyChanged, task, propertyId); }
  // Runs the holder's step before the sinks (for a task in the foreground,
  // making sure the engine worker runs), then fires.
  HRESULT FirePreStarted(ITask* task) {
    // Runs even when no sink is attached, and must stay ahead of FireTimed so that sinks find its
    // work already done. An empty function is skipped, since calling one would throw
    // std::bad_function_call.
    if (beforePreStarted_) beforePreStarted_(task);
    // The step above has finished by now, so its time is not part of the ticks recorded for this
    // event.
    return FireTimed(EVENT_TASK_PRE_STARTED, &ITaskEvent::OnPreStarted, task);
  }
  // Holds a single step: a second call replaces the first, and an empty function removes it.
  void SetBeforePreStarted(std::function<void(ITask*)> step) { beforePreStarted_ = std::move(step); }
  HRESULT FireLoaded(ITask* task) { return FireTimed(EVENT_TASK_LOADED, &ITaskEvent::OnLoaded, task); }
  HRESULT FireAdditionFlagChanged(ITask* task, LONG flag) { return Fire(&ITaskEvent::OnAdditionFlagChanged, task, flag); }

 private:
  // Whatever the step captures must outlive this firer or be cleared through SetBeforePreStarted,
  // because the function is kept until it is replaced or the firer is destroyed.
  std::function<void(ITask*)> beforePreStarted_;
};

// Sinks receive the detail object and a mask in one call, so a caller can report several changes
// with one firing and one timing entry.
class CTaskStatusDetailEventFirer : public CEventFirerT<ITaskStatusDetailEvent> {
 public:
  HRESULT FireStatusDetailChanged(ITaskStatusDetail* detail, LONG changeMask) { return FireTimed(EVENT_TASK_STATUS_DETAIL_CHANGED, &ITaskStatusDetailEvent::OnStatusDetailChanged, detail, changeMask); }
};

class CTaskExtraEventFirer : public CEventFirerT<ITaskExtraEvent> {
 public:
  HRESULT FireLoaded(ITaskExtra* extra) { return FireTimed(EVENT_TASK_EXTRA_LOADED, &ITaskExtraEvent::OnLoaded, extra); }
};

// Carries a change mask like the status detail firers, but through plain Fire, so it leaves no
// trace in the statistics.
class CTaskExtraChannelInfoEventFirer : public CEventFirerT<ITaskChannelInfoEvent> {
 public:
  HRESULT FireChannelInfoChanged(ITaskChannelInfo* channelInfo, LONG changeMask) { return Fire(&ITaskChannelInfoEvent::OnChannelInfoChanged, channelInfo, changeMask); }
};

class CTaskFileOperatorEventFirer : public CEventFirerT<ITaskFileOperatorEvent> {
 public:
};

// The property id is ULONG here but LONG in CTaskEventFirer; each operation follows the signature
// of its own sink interface.
class CP2spTaskEventFirer : public CEventFirerT<IP2spTaskEvent> {
 public:
  HRESULT FireExtraPropertyChanged(IP2spTask* task, ULONG propertyId) { return Fire(&IP2spTaskEvent::OnExtraPropertyChanged, task, propertyId); }
};

// Timed under its own event number, so these firings are counted apart from those of
// CTaskStatusDetailEventFirer.
class CP2spTaskStatusDetailEventFirer : public CEventFirerT<IP2spTaskStatusDetailEvent> {
 public:
  HRESULT FireStatusDetailChanged(IP2spTaskStatusDetail* detail, LONG changeMask) { return FireTimed(EVENT_P2SP_TASK_STATUS_DETAIL_CHANGED, &IP2spTaskStatusDetailEvent::OnStatusDetailChanged, detail, changeMask); }
};

// Events of a BT task as a whole, none of them timed; those of a single file in it go through
// CBtFileEventFirer.
class CBtTaskEventFirer : public CEventFirerT<IBtTaskEvent> {
 public:
  HRESULT FireSeedFileCopied(IBtTask* task) { return Fire(&IBtTaskEvent::OnSeedFileCopied, task); }
  // Two arrays, each followed by its own element count. They are passed on as bare pointers, so
  // the caller must keep both valid until the call returns.
  HRESULT FireDownloadFileChanged(IBtTask* task, const ULONG* selected, ULONG selectedCount, const ULONG* deselected, ULONG deselectedCount) { return Fire(&IBtTaskEvent::OnDownloadFileChanged, task, selected, selectedCount, deselected, deselectedCount); }
  HRESULT FireTrackerUrlChanged(IBtTask* task) { return Fire(&IBtTaskEvent::OnTrackerUrlChanged, task); }
  HRESULT FireExtraPropertyChanged(IBtTask* task, ULONG propertyId) { return Fire(&IBtTaskEvent::OnExtraPropertyChanged, task, propertyId); }
  HRESULT FireDisplayNameChanged(IBtTask* task) { return Fire(&IBtTaskEvent::OnDisplayNameChanged, task); }
};

// The mask is ULONG here, as in the eMule and magnet versions, while the general and P2SP ones use
// LONG.
class CBtTaskStatusDetailEventFirer : public CEventFirerT<IBtTaskStatusDetailEvent> {
 public:
  HRESULT FireStatusDetailChanged(IBtTaskStatusDetail* detail, ULONG changeMask) { return FireTimed(EVENT_BT_TASK_STATUS_DETAIL_CHANGED, &IBtTaskStatusDetailEvent::OnStatusDetailChanged, detail, changeMask); }
};

// The source is the file, not its task, and no index is passed: a sink has to learn from the file
// object which one changed.
class CBtFileEventFirer : public CEventFirerT<IBtFileEvent> {
 public:
  HRESULT FireDownloadChanged(IBtFile* file) { return Fire(&IBtFileEvent::OnDownloadChanged, file); }
  HRESULT FireP2spTransferingChanged(IBtFile* file) { return Fire(&IBtFileEvent::OnP2spTransferingChanged, file); }
  HRESULT FireStatusChanged(IBtFile* file) { return Fire(&IBtFileEvent::OnStatusChanged, file); }
  HRESULT FireReceiveValidSizeChanged(IBtFile* file) { return Fire(&IBtFileEvent::OnReceiveValidSizeChanged, file); }
  HRESULT FireCidGcidReceived(IBtFile* file) { return Fire(&IBtFileEvent::OnCidGcidReceived, file); }
};

class CEmuleTaskEventFirer : public CEventFirerT<IEmuleTaskEvent> {
 public:
  HRESULT FireExtraPropertyChanged(IEmuleTask* task, ULONG propertyId) { return Fire(&IEmuleTaskEvent::OnExtraPropertyChanged, task, propertyId); }
};

class CEmuleTaskStatusDetailEventFirer : public CEventFirerT<IEmuleTaskStatusDetailEvent> {
 public:
  HRESULT FireStatusDetailChanged(IEmuleTaskStatusDetail* detail, ULONG changeMask) { return FireTimed(EVENT_EMULE_TASK_STATUS_DETAIL_CHANGED, &IEmuleTaskStatusDetailEvent::OnStatusDetailChanged, detail, changeMask); }
};

// Events about the members of a group. Insert, remove and move pass an array of task pointers with
// its count, so one firing can cover a whole batch.
class CGroupTaskEventFirer : public CEventFirerT<IGroupTaskEvent> {
 public:
  HRESULT FireTaskInserted(IGroupTask* group, ITaskBasic** tasks, ULONG count) { return Fire(&IGroupTaskEvent::OnTaskInserted, group, tasks, count); }
  HRESULT FireTaskRemoved(IGroupTask* group, ITaskBasic** tasks, ULONG count) { return Fire(&IGroupTaskEvent::OnTaskRemoved, group, tasks, count); }
  // Moving and moved take the same arguments; a caller that fires the pair should pass the same
  // tasks and reason to both, so that sinks can match them.
  HRESULT FireTaskMoving(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) { return Fire(&IGroupTaskEvent::OnTaskMoving, group, tasks, count, reason); }
  HRESULT FireTaskMoved(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) { return Fire(&IGroupTaskEvent::OnTaskMoved, group, tasks, count, reason); }
  // Unlike the events above, this one passes ULONG arrays instead of task pointers, one for
  // additions and one for removals, each with its own count.
  HRESULT FireDownloadSubTaskChanged(IGroupTask* group, const ULONG* added, ULONG addedCount, const ULONG* removed, ULONG removedCount) { return Fire(&IGroupTaskEvent::OnDownloadSubTaskChanged, group, added, addedCount, removed, removedCount); }
};

class CMagnetTaskStatusDetailEventFirer : public CEventFirerT<IMagnetTaskStatusDetailEvent> {
 public:
  HRESULT FireStatusDetailChanged(IMagnetTaskStatusDetail* detail, ULONG changeMask) { return FireTimed(EVENT_MAGNET_TASK_STATUS_DETAIL_CHANGED, &IMagnetTaskStatusDetailEvent::OnStatusDetailChanged, detail, changeMask); }
};

}  // namespace QzGlobal
