#pragma once

// The COM interfaces of a view: the view itself, the enumerator over views,
// and the completion callbacks a client gives its asynchronous requests.
// A view is an ordered list of the tasks of one category (or, for the
// manager's aggregate views, of every category) that pass its type's filter
// (ECategoryViewType) and its tag; it follows the tasks' changes by itself.
// Positions ("indexes") are places in that list, from 0.
// Declaration order is slot order (0-2 are IUnknown).
//
// Threads: owning thread only; the callbacks are called there.
//
// Ownership: interfaces handed out carry one reference for the caller, and
// their out pointers must point to null on entry. Arrays a view hands out
// are freed by the view's matching Free operation (never by free or
// delete); an empty answer is S_FALSE with no array. Arrays passed in are
// borrowed for the call.

#include "tessary/Bstr.h"
#include "tessary/CategoryViewType.h"
#include "tessary/SortKey.h"
#include "tessary/Unknown.h"

struct ICategory;
struct ICategoryView;
struct ICategoryViewSubsetFilter;
struct IEnumTask;
struct ITask;
struct ITaskBasic;

// How SelectTask changes the selection of the given tasks: select them
// (keeping the others), select only them, unselect them, toggle them, or
// toggle them and unselect the others.
enum ETaskSelectMode : ULONG {
  TSM_Select = 0,
  TSM_SelectOnly = 1,
  TSM_Unselect = 2,
  TSM_Toggle = 3,
  TSM_ToggleOnly = 4,
};

// SelectTask's count for "every task of the view", with a null array.
inline constexpr ULONG kAllViewTasks = 0xFFFFFFFF;

inline constexpr IID IID_ICategoryView = tessary::platform::MakeGuid("{AFA65C54-B8BF-4FE7-B139-34E57413AB50}");
inline constexpr IID IID_IEnumCategoryView = tessary::platform::MakeGuid("{C98A86FB-1FE2-4322-8D6A-F76BF336FF69}");
inline constexpr IID IID_ICategoryViewLoadTaskCallback =
    tessary::platform::MakeGuid("{472DCB77-6BBE-4287-A382-89BA24D1902C}");
inline constexpr IID IID_ICategoryViewSortTaskCallback =
    tessary::platform::MakeGuid("{9E6B7CF6-215F-426B-961B-97331F5733A4}");

// What LoadTaskAsync reports: each task raised to the asked level, then
// one Complete.
struct ICategoryViewLoadTaskCallback : IUnknown {
  // `task` is the loaded task's main object, borrowed for the call.
  virtual HRESULT ItemLoaded(ICategoryView* view, ULONG cookie, ITask* task) = 0;
  virtual HRESULT Complete(ICategoryView* view, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ICategoryViewLoadTaskCallback() = default;
};

// SortTaskAsync answers twice: Complete(S_OK) at once, with the new keys
// set, and Complete again once the view is in the new order (or the sort
// failed). A sort by the keys the view has answers S_FALSE once.
struct ICategoryViewSortTaskCallback : IUnknown {
  virtual HRESULT Complete(ICategoryView* view, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ICategoryViewSortTaskCallback() = default;
};

struct ICategoryView : IUnknown {
  // The stored view's id; all ones until its row is stored.
  virtual HRESULT GetId(ULONG* id) = 0;
  // An ECategoryViewType.
  virtual HRESULT GetType(ULONG* type) = 0;
  // E_FAIL for an aggregate view, which belongs to no category.
  virtual HRESULT GetCategory(ICategory** category) = 0;
  // The record at `index`; GEN_E_NOT_FOUND past the last task.
  virtual HRESULT GetTask(ULONG index, ITaskBasic** task) = 0;
  virtual HRESULT GetTaskCount(ULONG* count) = 0;
  // Tasks the user has not marked read (ITaskBasic::SetUserRead).
  virtual HRESULT GetUserUnreadTaskCount(ULONG* count) = 0;
  // S_FALSE with all ones for a task the view does not hold. O(number of
  // tasks in the view).
  virtual HRESULT GetTaskIndex(ITaskBasic* task, ULONG* index) = 0;
  // Loads up to `count` tasks from `start` to the main object (`full`: the
  // full object) through the task manager. S_FALSE when that completed
  // during the call (an empty range, or every task loaded already).
  virtual HRESULT LoadTaskAsync(ULONG start, ULONG count, BOOL full, ICategoryViewLoadTaskCallback* callback,
                                ULONG cookie) = 0;
  // The view's tasks (with `includeSubCategories`, those of the same views of
  // the categories below too) in view order, each counted: the caller
  // releases each and frees the array with FreeTaskArray. O(number of tasks).
  virtual HRESULT GetAllTask(BOOL includeSubCategories, ITaskBasic*** tasks, ULONG* count) = 0;
  virtual HRESULT FreeTaskArray(ITaskBasic** tasks) = 0;
  // A snapshot of the tasks loaded at least to `level` (ETaskLoadLevel).
  virtual HRESULT EnumTask(ULONG level, BOOL includeSubCategories, IEnumTask** enumerator) = 0;
  // Moves the tasks at `indexes` as one block to `target` (past the end: to
  // the end); the view then keeps this manual order, which is stored, and
  // drops its sort keys. S_FALSE when nothing moved; E_INVALIDARG for an
  // index past the last task.
  virtual HRESULT MoveTask(const ULONG* indexes, ULONG count, ULONG target) = 0;
  // Orders the view by up to kSortKeyMaxCount ESortKey values (each may carry
  // kSortKeyDescending), most significant first, and keeps that order as
  // tasks change; no keys restores the manual order. Answers twice (see
  // ICategoryViewSortTaskCallback). The keys are stored with the view.
  virtual HRESULT SortTaskAsync(const ULONG* keys, ULONG count, ICategoryViewSortTaskCallback* callback,
                                ULONG cookie) = 0;
  // The keys in force, freed with FreeSortProperty; S_FALSE when none.
  virtual HRESULT GetTaskSortProperty(ULONG** keys, ULONG* count) = 0;
  // The keys a view of this type starts with.
  virtual HRESULT GetDefaultTaskSortProperty(ULONG** keys, ULONG* count) = 0;
  virtual HRESULT FreeSortProperty(ULONG* keys) = 0;
  // Changes the selection as `mode` (ETaskSelectMode) says for the tasks at
  // `indexes`; a null array with `count` kAllViewTasks means every task.
  // S_FALSE when no task changed; ICategoryViewEvent hears it otherwise.
  virtual HRESULT SelectTask(ULONG mode, const ULONG* indexes, ULONG count) = 0;
  // S_OK selected, S_FALSE not; GEN_E_NOT_FOUND past the last task.
  virtual HRESULT IsTaskSelected(ULONG index) = 0;
  // The selected indexes, freed with FreeTaskSelected.
  virtual HRESULT GetTaskSelected(ULONG** indexes, ULONG* count) = 0;
  virtual HRESULT FreeTaskSelected(ULONG* indexes) = 0;
  virtual HRESULT GetSelectedTaskCount(ULONG* count) = 0;
  // Marks the view as one a user looks at; it brings its order up to date
  // and ICategoryViewEvent hears the change.
  virtual HRESULT SetActive(BOOL active) = 0;
  virtual HRESULT IsActive() = 0;
  // A text search within the view (ESubsetFilterKind); it runs on
  // ICategoryViewSubsetFilter::FilterAsync. The text is copied.
  virtual HRESULT CreateSubsetFilter(ULONG kind, const WCHAR* text, ICategoryViewSubsetFilter** filter) = 0;
  // Tasks of the view that are start-pending, started or stop-pending, or
  // waiting with their engine task kept.
  virtual HRESULT GetActiveTaskCount(ULONG* count) = 0;
  // E_NOTIMPL: the tag is given at creation.
  virtual HRESULT SetTagValue(ULONG tagValue) = 0;
  virtual HRESULT GetTagValue(ULONG* tagValue) = 0;
  // The texts are copied (null counts as empty) and stored with the view;
  // the getters hand out a new BSTR (E_OUTOFMEMORY without memory).
  virtual HRESULT SetDescription(BSTR text) = 0;
  virtual HRESULT GetDescription(BSTR* text) = 0;
  virtual HRESULT SetName(BSTR text) = 0;
  virtual HRESULT GetName(BSTR* text) = 0;

 protected:
  ~ICategoryView() = default;
};

// A snapshot enumerator; Next fills an array of nulls with counted views and
// answers GEN_E_NO_MORE_ITEMS when fewer than asked were left.
struct IEnumCategoryView : IUnknown {
  virtual HRESULT Next(ULONG count, ICategoryView** views, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumCategoryView** enumerator) = 0;

 protected:
  ~IEnumCategoryView() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategoryView>) { return IID_ICategoryView; }
constexpr IID InterfaceIdOf(std::type_identity<IEnumCategoryView>) { return IID_IEnumCategoryView; }
constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewLoadTaskCallback>) {
  return IID_ICategoryViewLoadTaskCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewSortTaskCallback>) {
  return IID_ICategoryViewSortTaskCallback;
}
