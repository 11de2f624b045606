/*
 * Turns the COM callbacks of the task manager, its tasks and their parts into calls of Lua
 * functions. Each sink gives its base class a table of event indices and names, and each callback
 * passes Deliver one of those indices with a callable that pushes the arguments onto the Lua stack
 * and returns how many it pushed. The source object comes first, then the values the callback
 * brought. Nothing here ties an index in a callback to its table row, so the two must be changed
 * together. The callables hold raw pointers and are good only while the callback's arguments are.
 */
#include "luahost/sink/TaskMgrSinks.h"

#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/ManagerObjects.h"
#include "luahost/sink/SinkSources.h"
#include "task/ITask.h"
#include "task/ITaskBasic.h"
#include "task/ITaskExtra.h"
#include "task/channel/ITaskChannelInfo.h"
#include "task/detail/ITaskStatusDetail.h"
#include "task/fileop/ITaskFileOperator.h"
#include "tasktypes/bt/IBtFile.h"
#include "tasktypes/bt/IBtTask.h"
#include "tasktypes/bt/IBtTaskStatusDetail.h"
#include "tasktypes/emule/IEmuleTask.h"
#include "tasktypes/group/IGroupTask.h"
#include "tasktypes/p2sp/IP2spTask.h"
#include "tasktypes/p2sp/IP2spTaskStatusDetail.h"

namespace tessary::luahost {
namespace {

// The row with the null name ends the table. Its index cannot serve as the mark, because 0 is also
// the index of the first event.
constexpr LuaDescriptorRow kTaskMgrEvents[] = {{0, u"Initialized"}, {1, u"Uninitializing"}, {2, u"Uninitialized"},
                                               {3, u"TaskCreated"}, {4, u"TaskDestroying"},  {5, u"TaskDestroyed"},
                                               {0, nullptr}};
// Scripts may attach by index as well as by name, so the numbers are part of what they rely on:
// renumbering a row would move a listener that asked for 3 to another event.
constexpr LuaDescriptorRow kTaskBasicEvents[] = {
    {0, u"Initialized"},     {1, u"Uninitializing"},  {2, u"Uninitialized"},   {3, u"StatusChanged"},
    {4, u"InRecycleStateChanged"}, {5, u"CategoryChanged"}, {6, u"UserReadChanged"}, {7, u"PlayableChanged"},
    {8, u"BackgroundChanged"}, {9, u"ReInitialized"}, {0, nullptr}};
constexpr LuaDescriptorRow kTaskEvents[] = {
    {0, u"NameChanged"},   {1, u"DescriptionChanged"}, {2, u"ExtraPropertyChanged"}, {3, u"CacheLockLevelChanged"},
    {4, u"FileSafetyFlagChanged"}, {5, u"SavePathChanged"}, {6, u"PreStarted"}, {7, u"PreStopped"},
    {8, u"Loaded"},        {9, u"AdditionFlagChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kTaskExtraEvents[] = {{0, u"Loaded"}, {0, nullptr}};
// Shared by the four status-detail sinks (task, P2sp, Bt and Emule), so a change to this row
// changes the event for all of them.
constexpr LuaDescriptorRow kStatusDetailEvents[] = {{0, u"StatusDetailChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kP2spTaskEvents[] = {{0, u"UrlChanged"}, {1, u"ExtraPropertyChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kChannelInfoEvents[] = {{0, u"ChannelInfoChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kBtTaskEvents[] = {
    {0, u"SeedFileCopied"}, {1, u"DownloadFileChanged"}, {2, u"TrackerUrlChanged"}, {3, u"FileTrackedChanged"},
    {4, u"ExtraPropertyChanged"}, {5, u"SeedingFailed"}, {6, u"DisplayNameChanged"}, {0, nullptr}};
// A script that attaches by name has to use the spelling given here, so a respelled name would no
// longer match existing scripts.
constexpr LuaDescriptorRow kBtFileEvents[] = {{0, u"DownloadChanged"}, {1, u"P2spTransferingChanged"},
                                              {2, u"StatusChanged"}, {3, u"ReceiveValidSizeChanged"},
                                              {4, u"CidGcidReceived"}, {0, nullptr}};
constexpr LuaDescriptorRow kEmuleTaskEvents[] = {{0, u"ExtraPropertyChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kGroupTaskEvents[] = {{0, u"TaskInserted"}, {1, u"TaskRemoving"}, {2, u"TaskRemoved"},
                                                 {3, u"TaskMoving"},   {4, u"TaskMoved"},    {5, u"DownloadSubTaskChanged"},
                                                 {0, nullptr}};
constexpr LuaDescriptorRow kFileOperatorEvents[] = {{0, u"RemoteTaskStatusChanged"}, {1, u"HeadFirstStatusChanged"},
                                                    {2, u"ResourceStatusDetailChanged"}, {0, nullptr}};

// The source, then two integer tables (nil for an empty one).
auto SourceAndIntTables(const char* className, IUnknown* source, const ULONG* first, ULONG firstCount,
                        const ULONG* second, ULONG secondCount) {
  // The capture copies the pointers and counts, not the numbers behind them. The callable must
  // therefore run before the caller's arrays go away and cannot be kept for later.
  return [=](lua_State* L) {
    PushObjectOrNil(L, className, source);
    // An array of 4 and 7 with count 2 becomes a table with 4 at key 1 and 7 at key 2. With count
    // 0 the listener gets nil, so a script has to test for that before it indexes the value.
    PushIntTable(L, first, firstCount);
    PushIntTable(L, second, secondCount);
    // The count stays 3 even when a table is nil, since nil is pushed as a value too; the second
    // table thus keeps its place as the third argument.
    return 3;
  };
}
// The group, a table of its sub-tasks, and for the moves the reason.
auto GroupAndTasks(IGroupTask* group, ITaskBasic** tasks, ULONG count) {
  return [=](lua_State* L) {
    PushObjectOrNil(L, names::kGroupTask, group);
    // Null entries leave holes instead of closing up: for A, null, B the table has A at 1 and B at
    // 3. Lua's length operator is not dependable on such a table, so pairs is the surer way
    // through it.
    PushObjectTable(L, names::kTaskBasic, tasks, count);
    return 2;
  };
}
// Like GroupAndTasks, with one more value at the end, so that a listener for the moves finds the
// group and the tasks in the same places as for the other events.
auto GroupTasksAnd(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) {
  return [=](lua_State* L) {
    PushObjectOrNil(L, names::kGroupTask, group);
    PushObjectTable(L, names::kTaskBasic, tasks, count);
    // The unsigned reason is narrowed to a signed 32-bit integer: 1 arrives as 1, but 4294967295
    // arrives as -1.
    PushInt32(L, reason);
    return 3;
  };
}

// A plain function and not a factory like the helpers above, because it has nothing to capture; it
// is handed to Deliver by name.
int TaskMgr(lua_State* L) {
  PushTaskMgrObject(L);
  return 1;
}
// For the events that concern one task. The manager is pushed first to keep the source in front,
// and a null task still fills the second place, as nil.
auto TaskMgrAnd(ITaskBasic* task) {
  return [task](lua_State* L) {
    PushTaskMgrObject(L);
    PushObjectOrNil(L, names::kTaskBasic, task);
    return 2;
  };
}

}  // namespace

// The row type carries no count, so the constructor passes just the table, and its null-named last
// row shows where it ends.
CTaskMgrEvent::CTaskMgrEvent() : CLuaEventSink(kTaskMgrEvents) {}
// The ITaskMgr pointer is left unnamed because TaskMgr pushes the manager object from the Lua
// state alone.
HRESULT CTaskMgrEvent::OnInitialized(ITaskMgr*) { return Deliver(0, TaskMgr); }
HRESULT CTaskMgrEvent::OnUninitializing(ITaskMgr*) { return Deliver(1, TaskMgr); }
HRESULT CTaskMgrEvent::OnUninitialized(ITaskMgr*) { return Deliver(2, TaskMgr); }
HRESULT CTaskMgrEvent::OnTaskCreated(ITaskMgr*, ITaskBasic* task) { return Deliver(3, TaskMgrAnd(task)); }
HRESULT CTaskMgrEvent::OnTaskDestroying(ITaskMgr*, ITaskBasic* task) { return Deliver(4, TaskMgrAnd(task)); }
// Only a null task is turned into nil. Any other pointer goes on to PushLuaObject, so the source
// must still hold a live object when it fires this event.
HRESULT CTaskMgrEvent::OnTaskDestroyed(ITaskMgr*, ITaskBasic* task) { return Deliver(5, TaskMgrAnd(task)); }

CTaskBasicEvent::CTaskBasicEvent() : CLuaEventSink(kTaskBasicEvents) {}
// Source builds the callable from the task pointer, and the class name decides which Lua class the
// listener sees. The pointer converts to IUnknown, which needs the full interface definition from
// the headers above.
HRESULT CTaskBasicEvent::OnInitialized(ITaskBasic* task) { return Deliver(0, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnUninitializing(ITaskBasic* task) { return Deliver(1, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnUninitialized(ITaskBasic* task) { return Deliver(2, Source(names::kTaskBasic, task)); }
HRESULT CTaskBasicEvent::OnStatusChanged(ITaskBasic* task, LONG previousStatus) {
  // The listener gets the task and the status passed in by the source, which is handed on
  // unchanged; nothing is read from the task here.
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
// Delivers the last index of the table although it is related to the first three events, because
// those numbers are already taken by other rows.
HRESULT CTaskBasicEvent::OnReInitialized(ITaskBasic* task) { return Deliver(9, Source(names::kTaskBasic, task)); }

CTaskEvent::CTaskEvent() : CLuaEventSink(kTaskEvents) {}
HRESULT CTaskEvent::OnNameChanged(ITask* task) { return Deliver(0, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnDescriptionChanged(ITask* task) { return Deliver(1, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnExtraPropertyChanged(ITask* task, LONG propertyId) {
  // The property id tells the listener what to look up; the property's value is not sent along.
  return Deliver(2, SourceAnd(names::kTask, task, propertyId));
}
HRESULT CTaskEvent::OnCacheLockLevelChanged(ITask* task) { return Deliver(3, Source(names::kTask, task)); }
// Index 5 is the SavePathChanged row; the indices here follow the table and not the order of the
// methods.
HRESULT CTaskEvent::OnSavePathChanged(ITask* task) { return Deliver(5, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnPreStarted(ITask* task) { return Deliver(6, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnPreStopped(ITask* task) { return Deliver(7, Source(names::kTask, task)); }
HRESULT CTaskEvent::OnLoaded(ITask* task) { return Deliver(8, Source(names::kTask, task)); }
// The flag, then 0, as scripts written for the event's first form expect.
HRESULT CTaskEvent::OnAdditionFlagChanged(ITask* task, LONG flag) {
  // Written out because SourceAnd carries a single integer and this event needs two. A flag of 4
  // reaches the listener as the task, 4, 0.
  return Deliver(9, [task, flag](lua_State* L) {
    PushObjectOrNil(L, names::kTask, task);
    PushInt32(L, flag);
    lua_pushinteger(L, 0);
    return 3;
  });
}

CTaskExtraEvent::CTaskExtraEvent() : CLuaEventSink(kTaskExtraEvents) {}
// Index 0 is Loaded in this sink's own table, whereas the Loaded event of CTaskEvent is index 8.
// An index means something only together with its sink.
HRESULT CTaskExtraEvent::OnLoaded(ITaskExtra* extra) { return Deliver(0, Source(names::kTaskExtra, extra)); }

CTaskStatusDetailEvent::CTaskStatusDetailEvent() : CLuaEventSink(kStatusDetailEvents) {}
HRESULT CTaskStatusDetailEvent::OnStatusDetailChanged(ITaskStatusDetail* detail, LONG changeMask) {
  // The mask travels as one integer, so a listener that cares about one change has to test its
  // bits itself.
  return Deliver(0, SourceAnd(names::kTaskStatusDetail, detail, changeMask));
}

CP2spTaskEvent::CP2spTaskEvent() : CLuaEventSink(kP2spTaskEvents) {}
HRESULT CP2spTaskEvent::OnUrlChanged(IP2spTask* task) { return Deliver(0, Source(names::kP2spTask, task)); }
HRESULT CP2spTaskEvent::OnExtraPropertyChanged(IP2spTask* task, ULONG propertyId) {
  // The id is unsigned here and signed in CTaskEvent. Both widen to 64 bits first and are then cut
  // to 32, so a script sees the same signed number for the same bits.
  return Deliver(1, SourceAnd(names::kP2spTask, task, propertyId));
}

CP2spTaskStatusDetailEvent::CP2spTaskStatusDetailEvent() : CLuaEventSink(kStatusDetailEvents) {}
HRESULT CP2spTaskStatusDetailEvent::OnStatusDetailChanged(IP2spTaskStatusDetail* detail, LONG changeMask) {
  return Deliver(0, SourceAnd(names::kP2spTaskStatusDetail, detail, changeMask));
}

CBtTaskEvent::CBtTaskEvent() : CLuaEventSink(kBtTaskEvents) {}
HRESULT CBtTaskEvent::OnSeedFileCopied(IBtTask* task) { return Deliver(0, Source(names::kBtTask, task)); }
HRESULT CBtTaskEvent::OnDownloadFileChanged(IBtTask* task, const ULONG* selected, ULONG selectedCount,
                                            const ULONG* deselected, ULONG deselectedCount) {
  // The selected indices become the second argument and the deselected ones the third. Swapping
  // the pairs would still compile, as both have the same types.
  return Deliver(1, SourceAndIntTables(names::kBtTask, task, selected, selectedCount, deselected, deselectedCount));
}
HRESULT CBtTaskEvent::OnTrackerUrlChanged(IBtTask* task) { return Deliver(2, Source(names::kBtTask, task)); }
HRESULT CBtTaskEvent::OnFileTrackedChanged(IBtTask* task) { return Deliver(3, Source(names::kBtTask, task)); }
HRESULT CBtTaskEvent::OnExtraPropertyChanged(IBtTask* task, ULONG propertyId) {
  return Deliver(4, SourceAnd(names::kBtTask, task, propertyId));
}
HRESULT CBtTaskEvent::OnSeedingFailed(IBtTask* task) { return Deliver(5, Source(names::kBtTask, task)); }
HRESULT CBtTaskEvent::OnDisplayNameChanged(IBtTask* task) { return Deliver(6, Source(names::kBtTask, task)); }

CBtTaskStatusDetailEvent::CBtTaskStatusDetailEvent() : CLuaEventSink(kStatusDetailEvents) {}
HRESULT CBtTaskStatusDetailEvent::OnStatusDetailChanged(IBtTaskStatusDetail* detail, ULONG changeMask) {
  // The unsigned mask 0x80000000 widens to 2147483648 and is pushed as -2147483648, just as the
  // signed masks of the task and P2sp sinks would be.
  return Deliver(0, SourceAnd(names::kBtTaskStatusDetail, detail, changeMask));
}

CBtFileEvent::CBtFileEvent() : CLuaEventSink(kBtFileEvents) {}
HRESULT CBtFileEvent::OnDownloadChanged(IBtFile* file) { return Deliver(0, Source(names::kBtFile, file)); }
HRESULT CBtFileEvent::OnP2spTransferingChanged(IBtFile* file) { return Deliver(1, Source(names::kBtFile, file)); }
HRESULT CBtFileEvent::OnStatusChanged(IBtFile* file) { return Deliver(2, Source(names::kBtFile, file)); }
HRESULT CBtFileEvent::OnReceiveValidSizeChanged(IBtFile* file) { return Deliver(3, Source(names::kBtFile, file)); }
HRESULT CBtFileEvent::OnCidGcidReceived(IBtFile* file) { return Deliver(4, Source(names::kBtFile, file)); }

CEmuleTaskEvent::CEmuleTaskEvent() : CLuaEventSink(kEmuleTaskEvents) {}
HRESULT CEmuleTaskEvent::OnExtraPropertyChanged(IEmuleTask* task, ULONG propertyId) {
  return Deliver(0, SourceAnd(names::kEmuleTask, task, propertyId));
}

CEmuleTaskStatusDetailEvent::CEmuleTaskStatusDetailEvent() : CLuaEventSink(kStatusDetailEvents) {}
HRESULT CEmuleTaskStatusDetailEvent::OnStatusDetailChanged(IEmuleTaskStatusDetail* detail, ULONG changeMask) {
  return Deliver(0, SourceAnd(names::kEmuleTaskStatusDetail, detail, changeMask));
}

CGroupTaskEvent::CGroupTaskEvent() : CLuaEventSink(kGroupTaskEvents) {}
HRESULT CGroupTaskEvent::OnTaskInserted(IGroupTask* group, ITaskBasic** tasks, ULONG count) {
  // The group is the source, and the array holds the tasks concerned, so one event can report
  // several tasks at once.
  return Deliver(0, GroupAndTasks(group, tasks, count));
}
HRESULT CGroupTaskEvent::OnTaskRemoving(IGroupTask* group, ITaskBasic** tasks, ULONG count) {
  return Deliver(1, GroupAndTasks(group, tasks, count));
}
HRESULT CGroupTaskEvent::OnTaskRemoved(IGroupTask* group, ITaskBasic** tasks, ULONG count) {
  return Deliver(2, GroupAndTasks(group, tasks, count));
}
HRESULT CGroupTaskEvent::OnTaskMoving(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) {
  // The moves go through GroupTasksAnd since they alone bring a reason; with GroupAndTasks it
  // would be dropped without an error.
  return Deliver(3, GroupTasksAnd(group, tasks, count, reason));
}
HRESULT CGroupTaskEvent::OnTaskMoved(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) {
  return Deliver(4, GroupTasksAnd(group, tasks, count, reason));
}
HRESULT CGroupTaskEvent::OnDownloadSubTaskChanged(IGroupTask* group, const ULONG* added, ULONG addedCount,
                                                  const ULONG* removed, ULONG removedCount) {
  // Sends numbers, not task objects, unlike the other events of this sink: the added ones as the
  // second argument, the removed ones as the third, nil for an empty set.
  return Deliver(5, SourceAndIntTables(names::kGroupTask, group, added, addedCount, removed, removedCount));
}

CTaskFileOperatorEvent::CTaskFileOperatorEvent() : CLuaEventSink(kFileOperatorEvents) {}
HRESULT CTaskFileOperatorEvent::OnRemoteTaskStatusChanged(ITaskFileOperator* op) {
  return Deliver(0, Source(names::kTaskFileOperator, op));
}
HRESULT CTaskFileOperatorEvent::OnHeadFirstStatusChanged(ITaskFileOperator* op) {
  return Deliver(1, Source(names::kTaskFileOperator, op));
}
HRESULT CTaskFileOperatorEvent::OnResourceStatusDetailChanged(ITaskFileOperator* op, LONG value) {
  // The third event of this sink is the one with a value; listeners for the first two get the
  // operator object alone.
  return Deliver(2, SourceAnd(names::kTaskFileOperator, op, value));
}

CTaskChannelInfoEvent::CTaskChannelInfoEvent() : CLuaEventSink(kChannelInfoEvents) {}
HRESULT CTaskChannelInfoEvent::OnChannelInfoChanged(ITaskChannelInfo* channelInfo, LONG changeMask) {
  return Deliver(0, SourceAnd(names::kTaskChannelInfo, channelInfo, changeMask));
}

}  // namespace tessary::luahost
