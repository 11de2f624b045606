#pragma once

// One ordered, filtered list of tasks: the tasks of one category (or, for a
// view of the manager, of every public category) that pass the filter of the
// view's type and carry the view's tag bit. The host reads the tasks in view
// order, selects them, moves them by hand and marks the view active.
//
// Order: new tasks are appended (types 3 and 4: put in front). A view with
// a task order (CCategoryViewTaskOrder) re-sorts when it is active and a
// task entered or a field the order reads changed, at most once per
// kOrderCoalesceMs of the installed clock, however many notices arrive; the
// order is applied only when it differs. A manual move writes the view's
// OrderData at most once per kOrderCoalesceMs as well: a move inside that
// time leaves the write pending for the next EnsureOrder after the interval,
// or for FlushOrder.
//
// Cost: membership and change notices O(1) plus the task list's index;
// removals, moves, the counts (unread, active, scheduled) and a re-sort are
// O(n) or O(n log n) in the view's tasks.
//
// Threads: owning thread only (debug builds check each public entry).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "category/sort/CCategoryViewSortProperty.h"
#include "category/sort/CCategoryViewSortTaskParameterEx.h"
#include "category/view/CCategoryViewFilter.h"
#include "category/view/CCategoryViewSite.h"
#include "category/view/CCategoryViewTaskOrder.h"
#include "category/view/ICategoryView.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"
#include "taskmgr/CTaskList.h"
#include "taskmgr/CTaskListHelper.h"

namespace QzTessary {

class CCategory;
class CCategoryViewOwner;
class CEnumTask;
class CTaskBasic;

class CCategoryView : public tessary::platform::ObjectRoot, public ICategoryView, public CTaskListHelper {
 public:
  static constexpr uint32_t kNoId = ~uint32_t{0};
  static constexpr uint32_t kNoTag = kNoViewTag;
  static constexpr uint32_t kNoIndex = ~uint32_t{0};
  // Change mask of a task placed into its category at start-up: it enters
  // without an unread-count event.
  static constexpr uint32_t kChangePlacedAtStartUp = 0x80000;
  static constexpr uint32_t kOrderCoalesceMs = 500;
  // The move reasons of OnTaskMoving / OnTaskMoved.
  static constexpr uint32_t kMovedByClient = 0;
  static constexpr uint32_t kMovedByScheduler = 1;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new view of `type` in `owner` with `id` (all ones: the manager's next
  // id, when it has one); fires OnInitialized.
  static HRESULT Create(CCategoryViewOwner* owner, uint32_t type, uint32_t id, uint32_t tagValue,
                        tessary::platform::ComPtr<CCategoryView>& view);
  // The implementation behind `view`, or null for a foreign object.
  static CCategoryView* FromInterface(ICategoryView* view);

  CCategoryView(CCategoryViewOwner* owner, uint32_t type, uint32_t tagValue);
  ~CCategoryView();

  uint32_t Id() const { return id_; }
  uint32_t Type() const { return type_; }
  uint32_t TagValue() const { return tagValue_; }
  // The owner category's id; all ones for the manager's views.
  uint32_t CategoryId() const;
  const std::u16string& Name() const { return name_; }
  const std::u16string& Description() const { return description_; }
  size_t TaskCount() const { return tasks_->GetCount(); }
  // The entry at `index` as it stands, or null.
  CTaskCacheItem* TaskAt(uint32_t index) const { return tasks_->GetTask(index); }
  // The sort keys in public form; empty in manual order.
  std::vector<uint32_t> SortKeys() const;
  // Texts given at creation, before the row exists: nothing is stored.
  void InitTexts(const std::u16string& description, const std::u16string& name);
  // The container lets go: the view no longer reaches it.
  void Detach() { owner_ = nullptr; }

  // The membership test: the owner's category, the tag bit and the filter.
  bool AcceptsTask(const CTaskBasic& task) const;
  void OnTaskChanged(CTaskBasic* task, uint32_t changeMask);
  // Former index, or kNoIndex.
  uint32_t RemoveTask(CTaskBasic* task);
  // The task at `index` after EnsureOrder, or null.
  CTaskBasic* GetTaskEntry(uint32_t index);
  uint32_t FindTaskIndex(CTaskBasic* task) const;
  // Posts a storage command of this view's (a search) through its manager.
  HRESULT PostCommand(std::unique_ptr<QzGlobal::CCommand> command);
  // The tasks holding a run slot: start pending, started, stop pending, or
  // waiting with an engine task, and not free from scheduling.
  uint32_t GetScheduledTaskCount() const;
  HRESULT MoveTasks(const uint32_t* indexes, uint32_t count, uint32_t target, uint32_t reason);
  // Adds every task whose load level is at least `level`, in view order.
  HRESULT CollectTasks(uint32_t level, CEnumTask& enumerator);
  // A stored id (start-up load).
  void SetId(uint32_t id);
  // Takes an id when it has none, then stores the row.
  void CreateStorageRecord();
  // Sorted by `order` from now on; null: manual order.
  void SetTaskOrder(std::unique_ptr<CCategoryViewTaskOrder> order);
  // Start-up load: the stored manual order, task ids in view order. Tasks it
  // does not name are inserted again as new ones (appended, or put in front
  // for the types that insert in front); nothing is stored. O(n + m).
  void RestoreManualOrder(std::span<const ULONGLONG> taskIds);
  // Re-sorts a stale order of an active view, and writes a pending OrderData,
  // each when its interval has passed.
  void EnsureOrder();
  // Writes a pending OrderData now.
  void FlushOrder();
  const CCategoryViewFilter& Filter() const { return *filter_; }

  // ---- What the sort commands use.
  CCategoryViewSortProperty GetSortProperty() const;
  // Sorted by `property` from now on (none: manual order); the order in
  // place is left as it is.
  void SetSortProperty(const CCategoryViewSortProperty& property);
  // Moves on with every sort request and manual move: a sort command made
  // before is stale and applies nothing.
  uint64_t SortGeneration() const { return sortGeneration_; }
  // The sort query of this view for `property` (null: the view's own);
  // null when no key has a column.
  std::unique_ptr<CCategoryViewSortTaskParameterEx> BuildSortParameter(
      const CCategoryViewSortProperty* property = nullptr) const;
  // Every task has at least its main object.
  bool AreAllTasksLoaded() const;
  std::vector<CTaskBasic*> TasksInOrder() const;
  // Saves the order in place for a later keyless sort request to restore.
  void TakeIdSnapshot() { tasks_->TakeIdSnapshot(); }
  // `tasks` first in that order, the rest after them as they were;
  // `positions` as CTaskList::ReorderByTasks takes its hints.
  void ApplySortedOrder(std::span<CTaskCacheItem* const> tasks, std::span<const int32_t> positions);
  // Where the task stands in the view, or -1.
  int32_t PositionOf(CTaskCacheItem* task) const { return tasks_->GetTaskIndex(task); }
  void FireTaskSorted(uint32_t reason);

  // CTaskListHelper: the filter alone.
  bool IsTaskAccepted(CTaskCacheItem* task) override;

  HRESULT GetId(ULONG* id) override;
  HRESULT GetType(ULONG* type) override;
  HRESULT GetCategory(ICategory** category) override;
  HRESULT GetTask(ULONG index, ITaskBasic** task) override;
  HRESULT GetTaskCount(ULONG* count) override;
  HRESULT GetUserUnreadTaskCount(ULONG* count) override;
  HRESULT GetTaskIndex(ITaskBasic* task, ULONG* index) override;
  HRESULT LoadTaskAsync(ULONG start, ULONG count, BOOL full, ICategoryViewLoadTaskCallback* callback,
                        ULONG cookie) override;
  HRESULT GetAllTask(BOOL includeSubCategories, ITaskBasic*** tasks, ULONG* count) override;
  HRESULT FreeTaskArray(ITaskBasic** tasks) override;
  HRESULT EnumTask(ULONG level, BOOL includeSubCategories, IEnumTask** enumerator) override;
  HRESULT MoveTask(const ULONG* indexes, ULONG count, ULONG target) override;
  HRESULT SortTaskAsync(const ULONG* keys, ULONG count, ICategoryViewSortTaskCallback* callback,
                        ULONG cookie) override;
  HRESULT GetTaskSortProperty(ULONG** keys, ULONG* count) override;
  HRESULT GetDefaultTaskSortProperty(ULONG** keys, ULONG* count) override;
  HRESULT FreeSortProperty(ULONG* keys) override;
  HRESULT SelectTask(ULONG mode, const ULONG* indexes, ULONG count) override;
  HRESULT IsTaskSelected(ULONG index) override;
  HRESULT GetTaskSelected(ULONG** indexes, ULONG* count) override;
  HRESULT FreeTaskSelected(ULONG* indexes) override;
  HRESULT GetSelectedTaskCount(ULONG* count) override;
  HRESULT SetActive(BOOL active) override;
  HRESULT IsActive() override;
  HRESULT CreateSubsetFilter(ULONG kind, const WCHAR* text, ICategoryViewSubsetFilter** filter) override;
  HRESULT GetActiveTaskCount(ULONG* count) override;
  HRESULT SetTagValue(ULONG tagValue) override;
  HRESULT GetTagValue(ULONG* tagValue) override;
  HRESULT SetDescription(BSTR text) override;
  HRESULT GetDescription(BSTR* text) override;
  HRESULT SetName(BSTR text) override;
  HRESULT GetName(BSTR* text) override;

 private:
  CCategoryViewSite* Site() const;
  CCategory* OwnerCategory() const;
  // Inserts and fires TaskInserted; the new index.
  uint32_t InsertTask(CTaskBasic* task);
  void Resort();
  void WriteOrder();
  HRESULT SetText(std::u16string& field, BSTR text, CCategoryViewSite::ViewText which);
  HRESULT GetText(const std::u16string& field, BSTR* text);
  // Counts the tasks of the view that hold or wait for a run slot.
  uint32_t CountRunning(bool skipFreeFromSchedule) const;
  // The collection of GetAllTask and EnumTask.
  HRESULT CollectAll(uint32_t level, bool includeSubCategories, tessary::platform::ComPtr<CEnumTask>& enumerator);

  // Immutable after construction.
  const tessary::platform::OwningThreadChecker owningThread_;
  const uint32_t type_;
  const uint32_t tagValue_;
  const std::unique_ptr<CCategoryViewFilter> filter_;
  const std::unique_ptr<CTaskList> tasks_;

  // Owning thread only. The owner is not counted: it holds the view and
  // detaches it before it goes.
  CCategoryViewOwner* owner_;
  uint32_t id_ = kNoId;
  std::u16string name_;
  std::u16string description_;
  std::unique_ptr<CCategoryViewTaskOrder> order_;
  uint64_t sortGeneration_ = 0;
  bool active_ = false;
  bool resortDone_ = false;
  DWORD lastResortTick_ = 0;
  bool orderWritePending_ = false;
  bool orderWritten_ = false;
  HRESULT orderWriteResult_ = S_OK;
  DWORD lastOrderWriteTick_ = 0;
};

}  // namespace QzTessary
