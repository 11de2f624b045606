/*
 * Keeps the ordered list of tasks that match a view's filter, category and tag, and serves the COM
 * interface on top of it. Record changes enter through OnTaskChanged, which inserts, removes or
 * marks the order stale; EnsureOrder later re-sorts an active view and writes a postponed manual
 * order, both no more often than the coalescing interval allows. The order is a sort while order_
 * is set and manual while it is null. Events, id allocation and storage go through Site(), and
 * everything here that asks for the owning thread must be called on it.
 */
#include "category/view/CCategoryView.h"

#include <algorithm>
#include <new>
#include <vector>

#include "category/CCategory.h"
#include "category/CategoryViewCommands.h"
#include "category/sort/CCategoryViewSortTaskCommand.h"
#include "category/sort/CSortPropertyTaskOrder.h"
#include "category/sort/CViewSortJob.h"
#include "category/subset/CCategoryViewSubsetFilter.h"
#include "category/view/CCategoryViewLoadCallback.h"
#include "category/view/CCategoryViewOwner.h"
#include "category/view/CCategoryViewSite.h"
#include "category/view/CategoryViewType.h"
#include "foundation/event/CategoryEventFirers.h"
#include "platform/com/ComObject.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CEnumTask.h"
#include "taskmgr/CFrontInsertTaskList.h"
#include "taskmgr/CTaskMgr.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

using tessary::platform::ComPtr;

// The site of a view whose container let it go: its events reach nobody and
// nothing is stored.
class DetachedViewSite final : public CCategoryViewSite {
 public:
  // Callers get a reference and fire without a check, so even the detached site needs a real firer
  // to hand out.
  QzGlobal::CCategoryViewEventFirer& ViewFirer() override { return firer_; }
  void FireViewTaskInserted(ICategoryView*, ITaskBasic**, ULONG) override {}
  void FireViewTaskRemoved(ICategoryView*, ITaskBasic**, ULONG) override {}
  void FireViewTaskSelectedChanged(ICategoryView*) override {}
  void FireViewUnreadTaskCountChanged(ICategoryView*) override {}
  // With kNoId as the answer, CreateStorageRecord stops before it tries to store a row.
  uint32_t TakeNextViewId() override { return CCategoryView::kNoId; }
  void RaiseNextViewId(uint32_t) override {}
  HRESULT StoreNewView(const CCategoryView&) override { return E_FAIL; }
  HRESULT StoreViewDestroyed(uint32_t) override { return E_FAIL; }
  HRESULT StoreViewText(uint32_t, ViewText, const std::u16string&) override { return E_FAIL; }
  HRESULT StoreViewOrder(uint32_t, const std::vector<ULONGLONG>&) override { return E_FAIL; }
  HRESULT PostViewCommand(std::unique_ptr<QzGlobal::CCommand>) override { return E_FAIL; }
  void OnViewDestroying(CCategory*, ICategoryView*) override {}
  void OnViewDestroyed(CCategory*, ICategoryView*) override {}

 private:
  QzGlobal::CCategoryViewEventFirer firer_;
};

// Every task of a view is a task record.
CTaskBasic* AsTask(CTaskCacheItem* item) { return static_cast<CTaskBasic*>(item); }

// The flag itself: on a non-const record IsUserRead names the COM answer.
bool IsRead(const CTaskBasic& task) { return task.IsUserRead(); }

// The caller must pass a pointer that already holds null. A pointer that is uninitialised or still
// owns something is thus refused instead of being overwritten and lost.
template <class T>
bool IsNullInitialisedOut(T** out) {
  return out != nullptr && *out == nullptr;
}

// True until the event has happened once, then again after kOrderCoalesceMs. The unsigned
// subtraction stays right when the tick counter wraps: a last tick of 0xFFFFFFF0 and a current
// tick of 0x10 give 0x20, which is 32 ms. The flag is separate because every tick value, zero
// included, is a possible time.
bool IsDue(bool happened, DWORD lastTick) {
  return !happened || ::GetTickCount() - lastTick >= CCategoryView::kOrderCoalesceMs;
}

// A copy the caller frees with the view's matching Free operation; S_FALSE
// with no array for an empty list.
HRESULT HandOutArray(const std::vector<uint32_t>& values, ULONG** out, ULONG* count) {
  if (!IsNullInitialisedOut(out) || count == nullptr) return E_INVALIDARG;
  *count = 0;
  if (values.empty()) return S_FALSE;
  // The count is already zero and the out pointer null here, so a failed allocation leaves the
  // caller with a consistent empty answer.
  ULONG* array = new (std::nothrow) ULONG[values.size()];
  if (array == nullptr) return KRN_E_ALLOCATION_FAILED;
  std::copy(values.begin(), values.end(), array);
  *out = array;
  *count = static_cast<ULONG>(values.size());
  return S_OK;
}

// Works from the constructor's arguments because it runs in the initialiser list, before owner_ is
// set. An owner without a category gives the filter kNoId as its scope.
std::unique_ptr<CCategoryViewFilter> MakeFilter(CCategoryViewOwner* owner, uint32_t type) {
  CCategory* category = owner != nullptr ? owner->GetCategory() : nullptr;
  return CCategoryViewFilter::CreateForScope(type, category != nullptr ? category->Id() : CCategoryView::kNoId);
}

// The list type decides where a new task goes. InsertTask therefore makes no assumption about the
// position and uses the index the list returns.
std::unique_ptr<CTaskList> MakeTaskList(CTaskListHelper* owner, uint32_t type) {
  if (type == CVT_Finished || type == CVT_RecycleBin) return std::make_unique<CFrontInsertTaskList>(owner);
  return std::make_unique<CTaskList>(owner);
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CCategoryView::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CCategoryView, ICategoryView>(),
      tessary::platform::ImplementationEntry<CCategoryView>(),
  };
  return kMap;
}

CCategoryView::CCategoryView(CCategoryViewOwner* owner, uint32_t type, uint32_t tagValue)
    : type_(type), tagValue_(tagValue), filter_(MakeFilter(owner, type)), tasks_(MakeTaskList(this, type)),
      owner_(owner) {}

CCategoryView::~CCategoryView() = default;

// A given id is reported to the site so that its counter for new ids can take it into account;
// kNoId asks the site for the next id instead. The id and the out parameter are set before the
// initialised event, so a sink finds a view that can be identified.
HRESULT CCategoryView::Create(CCategoryViewOwner* owner, uint32_t type, uint32_t id, uint32_t tagValue,
                              ComPtr<CCategoryView>& view) {
  ComPtr<tessary::platform::ComObject<CCategoryView>> created;
  if (FAILED(tessary::platform::ComObject<CCategoryView>::Create(created, owner, type, tagValue)) || !created) {
    return E_FAIL;
  }
  if (id != kNoId) {
    created->id_ = id;
    created->Site()->RaiseNextViewId(id);
  } else {
    created->id_ = created->Site()->TakeNextViewId();
  }
  view = created.Get();
  view->Site()->ViewFirer().FireInitialized(view.Get());
  return S_OK;
}

// Asks for IID_NULL, which stands for the implementation entry of InterfaceMap rather than for a
// real interface. An object that does not answer it gives null, so the cast is only reached for an
// object that does.
CCategoryView* CCategoryView::FromInterface(ICategoryView* view) {
  void* implementation = nullptr;
  if (view == nullptr || FAILED(view->QueryInterface(IID_NULL, &implementation))) return nullptr;
  return static_cast<CCategoryView*>(implementation);
}

// Never returns null, which is why callers use the result unchecked. The owner is asked on each
// call, so a view that loses its site switches to the detached one at once. The single detached
// site is shared by all views in that state.
CCategoryViewSite* CCategoryView::Site() const {
  static DetachedViewSite detached;
  CCategoryViewSite* site = owner_ != nullptr ? owner_->GetSite() : nullptr;
  return site != nullptr ? site : &detached;
}

CCategory* CCategoryView::OwnerCategory() const { return owner_ != nullptr ? owner_->GetCategory() : nullptr; }

// A view without an owner category reports kNoCategoryId rather than failing.
uint32_t CCategoryView::CategoryId() const {
  const CCategory* category = OwnerCategory();
  return category != nullptr ? category->Id() : kNoCategoryId;
}

std::vector<uint32_t> CCategoryView::SortKeys() const { return order_ ? order_->Keys() : std::vector<uint32_t>{}; }

// Sets the fields directly and stores nothing, unlike SetText; for texts that need no write to
// storage.
void CCategoryView::InitTexts(const std::u16string& description, const std::u16string& name) {
  description_ = description;
  name_ = name;
}

// All the tests must pass, and the first two apply only where the view has a category or a tag.
// The tag is a bit test, not a comparison: with tagValue_ 4, a task whose field is 6 passes
// because 6 & 4 is 4, while a field of 3 gives 0 and is refused.
bool CCategoryView::AcceptsTask(const CTaskBasic& task) const {
  const CCategory* category = OwnerCategory();
  if (category != nullptr && task.GetOwnerCategory() != category) return false;
  if (tagValue_ != kNoTag && (task.GetTagValueField() & tagValue_) == 0) return false;
  return filter_->Accept(task);
}

// Asks the filter alone; the category and tag tests are made in AcceptsTask.
bool CCategoryView::IsTaskAccepted(CTaskCacheItem* task) { return filter_->Accept(*AsTask(task)); }

// Compares what the task should be now (member) with what the list holds (present). A task that is
// neither is ignored, and one that no longer belongs is removed whatever the mask says, so the
// mask matters only for the unread event and for the order.
void CCategoryView::OnTaskChanged(CTaskBasic* task, uint32_t changeMask) {
  owningThread_.DCheckCalledOnOwningThread();
  const bool member = AcceptsTask(*task);
  const bool present = tasks_->GetTaskIndex(task) >= 0;
  if (!member) {
    if (present) RemoveTask(task);
    return;
  }
  if (!present) {
    InsertTask(task);
    // Placing the stored tasks at start-up would raise this event once for every unread task, so
    // that mask keeps it quiet.
    if (!IsRead(*task) && changeMask != kChangePlacedAtStartUp) {
      Site()->FireViewUnreadTaskCountChanged(this);
    }
    // The new task stands where the list put it, which need not be its sorted place. A view in
    // manual order loses nothing by this: EnsureOrder marks it valid again without moving
    // anything.
    tasks_->SetOrderValid(false);
    return;
  }
  // A change to fields the sort does not read cannot move the task, so it costs no re-sort.
  if (order_ && order_->ReadsFields(changeMask)) tasks_->SetOrderValid(false);
}

// The list is changed before the event, so a sink that asks for the task finds it.
uint32_t CCategoryView::InsertTask(CTaskBasic* task) {
  int32_t index = tasks_->InsertTask(task);
  ITaskBasic* item = task;
  Site()->FireViewTaskInserted(this, &item, 1);
  return static_cast<uint32_t>(index);
}

// Runs in a fixed order: removing event, deselection, removal from the list, unread event, removed
// event. The result is the index the task had just before it left the list, or kNoIndex when it
// was not there or a sink took it out first.
uint32_t CCategoryView::RemoveTask(CTaskBasic* task) {
  owningThread_.DCheckCalledOnOwningThread();
  if (tasks_->GetTaskIndex(task) < 0) return kNoIndex;
  ITaskBasic* item = task;
  Site()->ViewFirer().FireTaskRemoving(this, &item, 1);
  // A sink may have changed the view meanwhile.
  int32_t index = tasks_->GetTaskIndex(task);
  // Deselecting while the entry still exists lets selection sinks hear of the change before the
  // task is gone. A selectionOrder of zero means not selected, so other tasks raise no selection
  // event.
  if (index >= 0 && tasks_->GetEntry(static_cast<uint32_t>(index))->selectionOrder != 0) {
    uint32_t selected = static_cast<uint32_t>(index);
    tasks_->SelectTasks(CTaskList::kUnselect, &selected, 1);
    Site()->FireViewTaskSelectedChanged(this);
  }
  CTaskList::Entry removed;
  int32_t former = tasks_->RemoveTask(task, &removed);
  if (former < 0) return kNoIndex;
  if (!IsRead(*task)) Site()->FireViewUnreadTaskCountChanged(this);
  Site()->FireViewTaskRemoved(this, &item, 1);
  return static_cast<uint32_t>(former);
}

// Brings the order up to date before it reads the index, unlike GetTask and FindTaskIndex, which
// take the list as it stands. EnsureOrder may put the sort off for an inactive view or within the
// coalescing interval, so the order can still be the former one.
CTaskBasic* CCategoryView::GetTaskEntry(uint32_t index) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!tasks_->IsOrderValid()) EnsureOrder();
  CTaskCacheItem* item = tasks_->GetTask(index);
  return item != nullptr ? AsTask(item) : nullptr;
}

uint32_t CCategoryView::FindTaskIndex(CTaskBasic* task) const {
  int32_t index = tasks_->GetTaskIndex(task);
  return index < 0 ? kNoIndex : static_cast<uint32_t>(index);
}

// Counts tasks that are starting, started or stopping, and waiting ones that have an engine task.
// With the flag, tasks marked kFreeFromSchedule are left out: of three running tasks with one so
// marked, GetScheduledTaskCount gives 2 and GetActiveTaskCount gives 3.
uint32_t CCategoryView::CountRunning(bool skipFreeFromSchedule) const {
  uint32_t count = 0;
  for (uint32_t index = 0; index < tasks_->GetCount(); ++index) {
    const CTaskBasic* task = AsTask(tasks_->GetTask(index));
    uint32_t status = task->GetStatusValue();
    bool running = status == TS_StartPending || status == TS_Started || status == TS_StopPending ||
                   task->IsWaitingWithEngineTask();
    if (!running) continue;
    if (skipFreeFromSchedule && (task->GetFlags() & CTaskBasic::kFreeFromSchedule) != 0) continue;
    ++count;
  }
  return count;
}

uint32_t CCategoryView::GetScheduledTaskCount() const { return CountRunning(true); }

HRESULT CCategoryView::MoveTasks(const uint32_t* indexes, uint32_t count, uint32_t target, uint32_t reason) {
  owningThread_.DCheckCalledOnOwningThread();
  std::unique_ptr<ITaskBasic*[]> moved(new (std::nothrow) ITaskBasic*[count]);
  std::unique_ptr<int32_t[]> positions(new (std::nothrow) int32_t[count]);
  if (!moved || !positions) return KRN_E_ALLOCATION_FAILED;
  const uint32_t size = static_cast<uint32_t>(tasks_->GetCount());
  // Every index is checked and turned into a task before the first event, so one bad index fails
  // the call with nothing moved and no sink told.
  for (uint32_t k = 0; k < count; ++k) {
    if (indexes[k] >= size) return E_INVALIDARG;
    CTaskCacheItem* item = tasks_->GetTask(indexes[k]);
    if (item == nullptr) return E_FAIL;
    moved[k] = AsTask(item);
    positions[k] = static_cast<int32_t>(indexes[k]);
  }
  Site()->ViewFirer().FireTaskMoving(this, moved.get(), count, reason);
  // A target past the end means the last place: in a view of 5 tasks a target of 9 becomes 4. A
  // non-zero count has already failed the index check in an empty view, so the subtraction does
  // not wrap for it.
  if (target >= size) target = size - 1;
  int32_t result = tasks_->MoveTasks(positions.get(), count, static_cast<int32_t>(target));
  if (result == 0) return S_FALSE;
  if (result < 0) return E_FAIL;
  // A move by hand ends any sorting. If order_ stayed, the next re-sort would undo the move, and
  // if the id snapshot stayed, a later return to manual order would bring back the arrangement
  // from before it.
  order_.reset();
  ++sortGeneration_;
  tasks_->ClearIdSnapshot();
  Site()->ViewFirer().FireTaskMoved(this, moved.get(), count, reason);
  // Marked pending before the time check, so a write that is not yet due is left for EnsureOrder
  // or FlushOrder. A run of quick moves then costs one write at the start and one later with the
  // final order. A postponed write answers S_OK; an immediate one answers with its own result,
  // while the move stays in memory either way.
  orderWritePending_ = true;
  if (!IsDue(orderWritten_, lastOrderWriteTick_)) return S_OK;
  WriteOrder();
  return orderWriteResult_;
}

void CCategoryView::WriteOrder() {
  // Cleared before the attempt, so a failed write is logged and not repeated until another move
  // asks for one.
  orderWritePending_ = false;
  orderWriteResult_ = S_OK;
  // A view without an id lives in memory only until its row is made.
  if (id_ == kNoId) return;
  std::vector<ULONGLONG> ids(tasks_->GetCount());
  uint32_t count = static_cast<uint32_t>(ids.size());
  tasks_->GetTaskIds(ids.data(), &count);
  // GetTaskIds takes the capacity in count and gives back the number it wrote, so the list is cut
  // to the ids that are really there.
  ids.resize(count);
  orderWritten_ = true;
  lastOrderWriteTick_ = ::GetTickCount();
  orderWriteResult_ = Site()->StoreViewOrder(id_, ids);
  if (FAILED(orderWriteResult_)) tessary::platform::LogCause("a view's manual order could not be stored");
}

// Writes a postponed order without waiting for the interval, for a caller after whom EnsureOrder
// may not run again.
void CCategoryView::FlushOrder() {
  owningThread_.DCheckCalledOnOwningThread();
  if (orderWritePending_) WriteOrder();
}

// Without order_ the list is in manual order and valid by definition. With it, a stale list is
// sorted only while the view is active and the interval has passed; otherwise it stays stale, and
// a later call tries again. The pending write of a manual order is looked at in every case.
void CCategoryView::EnsureOrder() {
  owningThread_.DCheckCalledOnOwningThread();
  if (!order_) {
    tasks_->SetOrderValid(true);
  } else if (active_ && !tasks_->IsOrderValid() && IsDue(resortDone_, lastResortTick_)) {
    resortDone_ = true;
    lastResortTick_ = ::GetTickCount();
    Resort();
    // Also marked valid when Resort has only posted a command or started a job. Calls made before
    // the delivery then do not begin the same sort again; the new order arrives later through
    // ApplySortedOrder.
    tasks_->SetOrderValid(true);
  }
  if (orderWritePending_ && IsDue(orderWritten_, lastOrderWriteTick_)) WriteOrder();
}

// Tasks that are not loaded are ordered by their stored columns: the sort
// command queries them and applies the order at delivery. Otherwise the
// order of a sort property goes through the stepped sort (a large view in
// slices), any other order is applied here; either announces only a
// changed order.
void CCategoryView::Resort() {
  const CCategoryViewSortProperty property = GetSortProperty();
  if (property.HasStorageColumn() && !AreAllTasksLoaded()) {
    auto command = std::make_unique<CCategoryViewSortTaskCommand>();
    command->Init(this, property, CSortTaskCommandBase::kResort);
    if (FAILED(Site()->PostViewCommand(std::move(command)))) {
      tessary::platform::LogCause("a view's re-sort could not be posted");
    }
    return;
  }
  if (dynamic_cast<const CSortPropertyTaskOrder*>(order_.get()) != nullptr) {
    auto job = CViewSortJob::FromView(*this, property);
    job->FollowSortGeneration(sortGeneration_);
    // The callback holds the view counted, so the view outlives a job that runs in several slices
    // and is still there for the event.
    job->SetDone([view = ComPtr<CCategoryView>(this)](bool reordered) {
      if (reordered) view->FireTaskSorted(CSortTaskCommandBase::kResort);
    });
    CViewSortJob::Run(std::move(job));
    return;
  }
  const std::vector<CTaskBasic*> current = TasksInOrder();
  std::vector<CTaskBasic*> sorted = current;
  // The stable sort keeps equal tasks in their present order. Sorting an already sorted list
  // therefore changes nothing, and the comparison below can take equality to mean that no event is
  // due.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const CTaskBasic* left, const CTaskBasic* right) { return order_->Less(*left, *right); });
  if (sorted == current) return;
  tasks_->ReorderByTasks(std::vector<CTaskCacheItem*>(sorted.begin(), sorted.end()));
  Site()->ViewFirer().FireTaskSorted(this, 1);
}

// Replaces the order without sorting or firing. A null order makes the present arrangement the
// valid one; any other leaves the list stale until EnsureOrder gets to it.
void CCategoryView::SetTaskOrder(std::unique_ptr<CCategoryViewTaskOrder> order) {
  owningThread_.DCheckCalledOnOwningThread();
  order_ = std::move(order);
  ++sortGeneration_;
  tasks_->SetOrderValid(order_ == nullptr);
}

void CCategoryView::RestoreManualOrder(std::span<const ULONGLONG> taskIds) {
  owningThread_.DCheckCalledOnOwningThread();
  SetTaskOrder(nullptr);
  // An empty list would keep the ids as a snapshot that nothing applies.
  if (tasks_->GetCount() != 0) tasks_->ReorderByIds(taskIds, 0);
  // Sorting the rows by the type's default first saved the order before.
  tasks_->ClearIdSnapshot();
}

// Tasks below the level are skipped: level 0 takes every task, level 1 leaves out those whose load
// level is 0.
HRESULT CCategoryView::CollectTasks(uint32_t level, CEnumTask& enumerator) {
  for (uint32_t index = 0; index < tasks_->GetCount(); ++index) {
    CTaskBasic* task = AsTask(tasks_->GetTask(index));
    if (task->GetLoadLevel() >= level) enumerator.AddItem(task->GetCacheUnknown());
  }
  return S_OK;
}

// This view's tasks and, with the flag, those of the matching view (same
// type and tag) of every category below: the category's other views would
// list tasks twice or tasks this view does not hold.
HRESULT CCategoryView::CollectAll(uint32_t level, bool includeSubCategories, ComPtr<CEnumTask>& enumerator) {
  HRESULT result = CEnumTask::Create(enumerator);
  if (FAILED(result)) return result;
  result = CollectTasks(level, *enumerator);
  CCategory* category = OwnerCategory();
  if (FAILED(result) || !includeSubCategories || category == nullptr) return result;
  std::vector<CCategory*> below;
  // The tree is walked with a list of categories still to visit instead of recursion, so its depth
  // does not use up the call stack. Each category's match is collected before its children are
  // added. A category without a matching view is passed over, but its children are still visited.
  for (const auto& child : category->Children()) below.push_back(child.Get());
  while (!below.empty() && SUCCEEDED(result)) {
    CCategory* next = below.back();
    below.pop_back();
    if (CCategoryView* match = next->Views().FindView(type_, tagValue_)) result = match->CollectTasks(level, *enumerator);
    for (auto child = next->Children().rbegin(); child != next->Children().rend(); ++child) below.push_back(child->Get());
  }
  return result;
}

// For an id that is known only after creation; the site hears of it just as it does in Create.
void CCategoryView::SetId(uint32_t id) {
  owningThread_.DCheckCalledOnOwningThread();
  id_ = id;
  Site()->RaiseNextViewId(id);
}

void CCategoryView::CreateStorageRecord() {
  owningThread_.DCheckCalledOnOwningThread();
  if (id_ == kNoId) id_ = Site()->TakeNextViewId();
  // Still no id means the site could not give one. The row needs it, so the view goes on in memory
  // only.
  if (id_ == kNoId) return;
  if (FAILED(Site()->StoreNewView(*this))) tessary::platform::LogCause("a view's row could not be stored");
}

HRESULT CCategoryView::GetId(ULONG* id) {
  owningThread_.DCheckCalledOnOwningThread();
  if (id == nullptr) return E_INVALIDARG;
  *id = id_;
  return S_OK;
}

HRESULT CCategoryView::GetType(ULONG* type) {
  owningThread_.DCheckCalledOnOwningThread();
  if (type == nullptr) return E_INVALIDARG;
  *type = type_;
  return S_OK;
}

HRESULT CCategoryView::GetCategory(ICategory** category) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(category)) return E_INVALIDARG;
  CCategory* owner = OwnerCategory();
  if (owner == nullptr) return E_FAIL;
  *category = owner;
  // The caller receives a counted pointer and has to release it.
  owner->AddRef();
  return S_OK;
}

HRESULT CCategoryView::GetTask(ULONG index, ITaskBasic** task) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(task)) return E_INVALIDARG;
  CTaskCacheItem* item = tasks_->GetTask(index);
  // Tells two failures apart: in a view of 5 tasks, index 7 is GEN_E_NOT_FOUND, while an index
  // below 5 whose entry has no task is E_FAIL.
  if (item == nullptr) return index < tasks_->GetCount() ? E_FAIL : GEN_E_NOT_FOUND;
  *task = AsTask(item);
  (*task)->AddRef();
  return S_OK;
}

HRESULT CCategoryView::GetTaskCount(ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<ULONG>(tasks_->GetCount());
  return S_OK;
}

HRESULT CCategoryView::GetUserUnreadTaskCount(ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (count == nullptr) return E_INVALIDARG;
  *count = tasks_->GetUnreadCount();
  return S_OK;
}

HRESULT CCategoryView::GetTaskIndex(ITaskBasic* task, ULONG* index) {
  owningThread_.DCheckCalledOnOwningThread();
  if (task == nullptr || index == nullptr) return E_INVALIDARG;
  void* implementation = nullptr;
  // A task object of another implementation is not an error: the index becomes kNoIndex and the
  // call answers S_FALSE, just as for a task that is not in the view.
  if (FAILED(task->QueryInterface(IID_NULL, &implementation))) implementation = nullptr;
  *index = implementation != nullptr ? FindTaskIndex(static_cast<CTaskBasic*>(implementation)) : kNoIndex;
  return *index == kNoIndex ? S_FALSE : S_OK;
}

// The task manager's level load over the range, its reports passed on with
// this view as the source. S_FALSE when the load completed during the call
// (an empty range, or every task already at the level).
HRESULT CCategoryView::LoadTaskAsync(ULONG start, ULONG count, BOOL full, ICategoryViewLoadTaskCallback* callback,
                                     ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  if (count == 0) return E_INVALIDARG;
  std::vector<ITaskBasic*> range;
  // Comparing index - start with count avoids the sum start + count, which could overflow. With
  // start 2 and count 0xFFFFFFFF the sum would wrap to 1 and select nothing, while this form runs
  // to the end of the view. A start past the end leaves the range empty.
  for (ULONG index = start; index < tasks_->GetCount() && index - start < count; ++index) {
    range.push_back(GetTaskEntry(index));
  }
  if (range.empty()) {
    if (callback != nullptr) callback->Complete(this, S_OK, cookie);
    return S_FALSE;
  }
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  if (taskMgr == nullptr) {
    tessary::platform::LogCause("a view's tasks cannot be loaded: no task manager");
    return E_FAIL;
  }
  ComPtr<ITaskMgrLoadTaskCallback> forward;
  HRESULT result = tessary::platform::ComObject<CCategoryViewLoadCallback>::CreateInterface(
      IID_ITaskMgrLoadTaskCallback, forward.OutVoid(), this, callback);
  if (FAILED(result)) return result;
  return taskMgr->LoadTaskAsync(range.data(), static_cast<ULONG>(range.size()), full != FALSE ? 1 : 0,
                                forward.Get(), cookie);
}

HRESULT CCategoryView::GetAllTask(BOOL includeSubCategories, ITaskBasic*** tasks, ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(tasks) || count == nullptr) return E_INVALIDARG;
  *count = 0;
  ComPtr<CEnumTask> enumerator;
  HRESULT result = CollectAll(0, includeSubCategories != FALSE, enumerator);
  if (FAILED(result)) return result;
  const size_t size = enumerator->GetItemCount();
  if (size == 0) return S_FALSE;
  // The array is zeroed, so entries that Next does not fill stay null; the count handed out is the
  // number actually fetched.
  ITaskBasic** array = new (std::nothrow) ITaskBasic*[size]();
  if (array == nullptr) return KRN_E_ALLOCATION_FAILED;
  ULONG fetched = 0;
  enumerator->Next(static_cast<ULONG>(size), array, &fetched);
  *tasks = array;
  *count = fetched;
  return S_OK;
}

// Frees the array alone; the tasks it points to are not released here. The array must come from
// GetAllTask, because delete[] has to match the new[] used there.
HRESULT CCategoryView::FreeTaskArray(ITaskBasic** tasks) {
  owningThread_.DCheckCalledOnOwningThread();
  if (tasks == nullptr) return E_INVALIDARG;
  delete[] tasks;
  return S_OK;
}

HRESULT CCategoryView::EnumTask(ULONG level, BOOL includeSubCategories, IEnumTask** enumerator) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(enumerator) || level > 2) return E_INVALIDARG;
  ComPtr<CEnumTask> collected;
  HRESULT result = CollectAll(level, includeSubCategories != FALSE, collected);
  if (FAILED(result)) return result;
  // The query takes the caller's own reference before the local pointer drops its one, so the
  // enumerator survives the return.
  return collected->QueryInterface(IID_IEnumTask, reinterpret_cast<void**>(enumerator));
}

HRESULT CCategoryView::MoveTask(const ULONG* indexes, ULONG count, ULONG target) {
  owningThread_.DCheckCalledOnOwningThread();
  if (indexes == nullptr || count == 0) return E_INVALIDARG;
  return MoveTasks(indexes, count, target, kMovedByClient);
}

// Answers at once (Complete with S_OK) and again when the posted command
// completes with its own result.
HRESULT CCategoryView::SortTaskAsync(const ULONG* keys, ULONG count, ICategoryViewSortTaskCallback* callback,
                                     ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  // A null array is accepted with a count of zero, which asks for no sort keys and so for a return
  // to manual order.
  if (count > CCategoryViewSortProperty::kMaxKeys || (keys == nullptr && count != 0)) return E_INVALIDARG;
  const CCategoryViewSortProperty property(keys, count);
  if (property == GetSortProperty()) {
    if (callback != nullptr) callback->Complete(this, S_FALSE, cookie);
    return S_FALSE;
  }
  SetSortProperty(property);
  // SetSortProperty leaves the generation alone, so it is moved here. A stepped sort was given the
  // number current at its start, and the number must not stay the same once the order it worked
  // for has been replaced.
  ++sortGeneration_;
  // Going back to manual order puts back the arrangement kept from before the sort at once. The
  // event is fired only when the restore reports a non-zero result.
  if (property.IsEmpty() && tasks_->RestoreIdSnapshot() != 0) Site()->ViewFirer().FireTaskSorted(this, 0);
  auto command = std::make_unique<CCategoryViewSortTaskCommand>();
  command->SetCallback(callback, static_cast<ICategoryView*>(this), cookie);
  command->Init(this, property, CSortTaskCommandBase::kRequestedByClient);
  const HRESULT posted = Site()->PostViewCommand(std::move(command));
  // Stored only for a view with an id, and a failure is just logged: the sort in memory holds
  // either way. The result of the sort command itself is kept apart because the second completion
  // below depends on it.
  if (id_ != kNoId && FAILED(Site()->PostViewCommand(BuildSetCategoryViewSortPropertyCommand(
                          id_, static_cast<int64_t>(property.ToUInt64()))))) {
    tessary::platform::LogCause("a view's sort property could not be stored");
  }
  if (callback != nullptr) callback->Complete(this, S_OK, cookie);
  if (FAILED(posted)) {
    // The command went without completing: its completion is given here, so
    // a client waiting for the second Complete hears the failure.
    tessary::platform::LogCause("a view's sort command could not be posted");
    FireTaskSorted(CSortTaskCommandBase::kRequestedByClient);
    if (callback != nullptr) callback->Complete(this, posted, cookie);
  }
  return S_OK;
}

CCategoryViewSortProperty CCategoryView::GetSortProperty() const {
  const std::vector<uint32_t> keys = SortKeys();
  return CCategoryViewSortProperty(keys.data(), static_cast<uint32_t>(keys.size()));
}

// Swaps the order object and nothing else: it does not sort, fire, mark the list stale or move the
// generation. A caller has to do whatever it needs of these itself.
void CCategoryView::SetSortProperty(const CCategoryViewSortProperty& property) {
  owningThread_.DCheckCalledOnOwningThread();
  if (property == GetSortProperty()) return;
  if (property.IsEmpty()) {
    order_.reset();
  } else {
    order_ = std::make_unique<CSortPropertyTaskOrder>(property);
  }
}

// A null property stands for the view's current one.
std::unique_ptr<CCategoryViewSortTaskParameterEx> CCategoryView::BuildSortParameter(
    const CCategoryViewSortProperty* property) const {
  return CCategoryViewSortTaskParameterEx::Create(id_, filter_->BuildCondition(),
                                                  property != nullptr ? *property : GetSortProperty());
}

// One task at load level 0 is enough for a no. An empty view counts as loaded, so Resort sorts it
// in memory instead of querying storage.
bool CCategoryView::AreAllTasksLoaded() const {
  for (uint32_t index = 0; index < tasks_->GetCount(); ++index) {
    if (AsTask(tasks_->GetTask(index))->GetLoadLevel() == 0) return false;
  }
  return true;
}

// A snapshot of plain pointers that hold no references; it is good only as long as the tasks stay
// alive.
std::vector<CTaskBasic*> CCategoryView::TasksInOrder() const {
  std::vector<CTaskBasic*> tasks;
  tasks.reserve(tasks_->GetCount());
  for (uint32_t index = 0; index < tasks_->GetCount(); ++index) tasks.push_back(AsTask(tasks_->GetTask(index)));
  return tasks;
}

// The end of a sort that was worked out elsewhere. The order is taken over and marked valid, but
// no event is fired here; that is left to FireTaskSorted.
void CCategoryView::ApplySortedOrder(std::span<CTaskCacheItem* const> tasks, std::span<const int32_t> positions) {
  owningThread_.DCheckCalledOnOwningThread();
  tasks_->ReorderByTasks(tasks, positions);
  tasks_->SetOrderValid(true);
}

void CCategoryView::FireTaskSorted(uint32_t reason) { Site()->ViewFirer().FireTaskSorted(this, reason); }

HRESULT CCategoryView::GetTaskSortProperty(ULONG** keys, ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  return HandOutArray(SortKeys(), keys, count);
}

HRESULT CCategoryView::GetDefaultTaskSortProperty(ULONG** keys, ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  CCategoryViewSortProperty property;
  property.SetDefault(type_);
  // Key and direction share one number: the key with kDescending set in it when the default sorts
  // downwards. Only the first key is given, so the array has one element.
  return HandOutArray({property.GetKey(0) | (property.IsDescending(0) ? CCategoryViewSortProperty::kDescending : 0u)},
                      keys, count);
}

// Matches the new[] in HandOutArray, so the array must come back here and not go to another
// allocator. Null is accepted because delete[] ignores it.
HRESULT CCategoryView::FreeSortProperty(ULONG* keys) {
  owningThread_.DCheckCalledOnOwningThread();
  delete[] keys;
  return S_OK;
}

HRESULT CCategoryView::SelectTask(ULONG mode, const ULONG* indexes, ULONG count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (mode > CTaskList::kToggleOnly) return E_INVALIDARG;
  // A null array is allowed only with kAllEntries as the count, where no single indexes are
  // needed.
  if (indexes == nullptr && count != CTaskList::kAllEntries) return E_INVALIDARG;
  // A request that changes nothing answers S_FALSE and raises no event.
  if (tasks_->SelectTasks(mode, indexes, count) == 0) return S_FALSE;
  Site()->FireViewTaskSelectedChanged(this);
  return S_OK;
}

HRESULT CCategoryView::IsTaskSelected(ULONG index) {
  owningThread_.DCheckCalledOnOwningThread();
  CTaskList::Entry* entry = tasks_->GetEntry(index);
  if (entry == nullptr) return GEN_E_NOT_FOUND;
  return entry->selectionOrder != 0 ? S_OK : S_FALSE;
}

HRESULT CCategoryView::GetTaskSelected(ULONG** indexes, ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  std::vector<uint32_t> selected;
  tasks_->GetSelectedIndexes(&selected);
  return HandOutArray(selected, indexes, count);
}

HRESULT CCategoryView::FreeTaskSelected(ULONG* indexes) {
  owningThread_.DCheckCalledOnOwningThread();
  delete[] indexes;
  return S_OK;
}

HRESULT CCategoryView::GetSelectedTaskCount(ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (count == nullptr) return E_INVALIDARG;
  *count = tasks_->GetSelectedCount();
  return S_OK;
}

HRESULT CCategoryView::SetActive(BOOL active) {
  owningThread_.DCheckCalledOnOwningThread();
  if ((active != FALSE) == active_) return S_OK;
  // Set before EnsureOrder, which sorts only an active view. Changes that came in while the view
  // was inactive are so dealt with, where the interval permits, before sinks hear of the
  // activation.
  active_ = active != FALSE;
  EnsureOrder();
  Site()->ViewFirer().FireActiveChanged(this);
  return S_OK;
}

HRESULT CCategoryView::IsActive() {
  owningThread_.DCheckCalledOnOwningThread();
  return active_ ? S_OK : S_FALSE;
}

HRESULT CCategoryView::PostCommand(std::unique_ptr<QzGlobal::CCommand> command) {
  owningThread_.DCheckCalledOnOwningThread();
  return Site()->PostViewCommand(std::move(command));
}

HRESULT CCategoryView::CreateSubsetFilter(ULONG kind, const WCHAR* text, ICategoryViewSubsetFilter** filter) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(filter)) return E_INVALIDARG;
  return CCategoryViewSubsetFilter::Create(this, kind, text, filter);
}

HRESULT CCategoryView::GetActiveTaskCount(ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (count == nullptr) return E_INVALIDARG;
  *count = CountRunning(false);
  return S_OK;
}

// The tag is given at creation.
HRESULT CCategoryView::SetTagValue(ULONG) { return E_NOTIMPL; }

HRESULT CCategoryView::GetTagValue(ULONG* tagValue) {
  owningThread_.DCheckCalledOnOwningThread();
  if (tagValue == nullptr) return E_INVALIDARG;
  *tagValue = tagValue_;
  return S_OK;
}

HRESULT CCategoryView::SetText(std::u16string& field, BSTR text, CCategoryViewSite::ViewText which) {
  owningThread_.DCheckCalledOnOwningThread();
  // A null BSTR counts as the empty text. SysStringLen gives the stored length, so characters
  // after an embedded null are kept.
  std::u16string value = text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
  if (value == field) return S_OK;
  field = std::move(value);
  // The field is already changed here, and a failed write is only logged, so the call still
  // succeeds with the new text in memory. Without an id there is no row to update yet;
  // CreateStorageRecord later hands the whole view over.
  if (id_ != kNoId && FAILED(Site()->StoreViewText(id_, which, field))) {
    tessary::platform::LogCause("a view's text could not be stored");
  }
  return S_OK;
}

HRESULT CCategoryView::SetDescription(BSTR text) {
  return SetText(description_, text, CCategoryViewSite::ViewText::kDescription);
}

HRESULT CCategoryView::SetName(BSTR text) {
  return SetText(name_, text, CCategoryViewSite::ViewText::kName);
}

HRESULT CCategoryView::GetText(const std::u16string& field, BSTR* text) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(text)) return E_INVALIDARG;
  *text = SysAllocStringLen(field.data(), static_cast<UINT>(field.size()));
  // An empty text still gives a non-null BSTR, so null can only mean a failed allocation. The
  // caller frees the string with SysFreeString.
  return *text == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CCategoryView::GetDescription(BSTR* text) { return GetText(description_, text); }
HRESULT CCategoryView::GetName(BSTR* text) { return GetText(name_, text); }

}  // namespace QzTessary
