#pragma once
// The sink interfaces of the category manager, its categories and its views
// (ICategoryMgr::AttachListener). Sinks are called on the owning thread;
// their results are ignored. The objects and arrays passed are borrowed
// for the call: a sink that keeps one AddRefs it. An ...ing event comes
// before the change, while the object is still whole; the ...ed event after.

#include "tessary/Unknown.h"

struct ICategoryMgr;
struct ICategory;
struct ICategoryView;
struct ITaskBasic;

inline constexpr IID IID_ICategoryMgrEvent = tessary::platform::MakeGuid("{12B850EB-5A1E-4C89-95DE-542409BFB0FF}");
inline constexpr IID IID_ICategoryEvent = tessary::platform::MakeGuid("{60E853A5-23FC-47E2-88D1-A35DED24C3B9}");
inline constexpr IID IID_ICategoryViewEvent = tessary::platform::MakeGuid("{54038ABA-2B40-4782-8C46-4C821352223D}");

struct ICategoryMgrEvent : IUnknown {
  // The kernel started or stops the manager.
  virtual HRESULT OnInitialized(ICategoryMgr* manager) = 0;
  virtual HRESULT OnUninitializing(ICategoryMgr* manager) = 0;
  virtual HRESULT OnUninitialized(ICategoryMgr* manager) = 0;
  // An aggregate view came or goes.
  virtual HRESULT OnAggregateCategoryViewCreated(ICategoryMgr* manager, ICategoryView* view) = 0;
  virtual HRESULT OnAggregateCategoryViewDestroying(ICategoryMgr* manager, ICategoryView* view) = 0;
  virtual HRESULT OnAggregateCategoryViewDestroyed(ICategoryMgr* manager, ICategoryView* view) = 0;
  // SetCurrentCategoryView changed the current view.
  virtual HRESULT OnCurrentCategoryViewChanged(ICategoryMgr* manager) = 0;

 protected:
  ~ICategoryMgrEvent() = default;
};

struct ICategoryEvent : IUnknown {
  // A category was made (created, or read by the load) or is torn down.
  virtual HRESULT OnInitialized(ICategory* category) = 0;
  virtual HRESULT OnUninitializing(ICategory* category) = 0;
  virtual HRESULT OnUninitialized(ICategory* category) = 0;
  // The children of `parent` changed.
  virtual HRESULT OnChildCreated(ICategory* parent, ICategory* child) = 0;
  virtual HRESULT OnChildDestroying(ICategory* parent, ICategory* child) = 0;
  virtual HRESULT OnChildDestroyed(ICategory* parent, ICategory* child) = 0;
  virtual HRESULT OnChildInserted(ICategory* parent, ICategory** categories, ULONG count) = 0;
  // A view of the category came or goes.
  virtual HRESULT OnCategoryViewCreated(ICategory* category, ICategoryView* view) = 0;
  virtual HRESULT OnCategoryViewDestroying(ICategory* category, ICategoryView* view) = 0;
  virtual HRESULT OnCategoryViewDestroyed(ICategory* category, ICategoryView* view) = 0;
  // Tasks were moved into or out of the category.
  virtual HRESULT OnTaskInserted(ICategory* category, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoving(ICategory* category, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoved(ICategory* category, ITaskBasic** tasks, ULONG count) = 0;
  // One of the category's texts or its icon changed.
  virtual HRESULT OnNameChanged(ICategory* category) = 0;
  virtual HRESULT OnDescriptionChanged(ICategory* category) = 0;
  virtual HRESULT OnDefaultPathChanged(ICategory* category) = 0;
  virtual HRESULT OnIconIndexChanged(ICategory* category) = 0;
  virtual HRESULT OnIconPathChanged(ICategory* category) = 0;

 protected:
  ~ICategoryEvent() = default;
};

struct ICategoryViewEvent : IUnknown {
  // The view was made or is torn down.
  virtual HRESULT OnInitialized(ICategoryView* view) = 0;
  virtual HRESULT OnUninitializing(ICategoryView* view) = 0;
  virtual HRESULT OnUninitialized(ICategoryView* view) = 0;
  // Tasks entered or left the view (a filter now holds them or not).
  virtual HRESULT OnTaskInserted(ICategoryView* view, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoving(ICategoryView* view, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoved(ICategoryView* view, ITaskBasic** tasks, ULONG count) = 0;
  // Tasks changed place: `reason` 0 by the host (MoveTask), 1 by the
  // scheduler. A sort: `reason` 0 asked by the host, 1 a re-sort that
  // follows the tasks' changes.
  virtual HRESULT OnTaskMoving(ICategoryView* view, ITaskBasic** tasks, ULONG count, ULONG reason) = 0;
  virtual HRESULT OnTaskMoved(ICategoryView* view, ITaskBasic** tasks, ULONG count, ULONG reason) = 0;
  virtual HRESULT OnTaskSorted(ICategoryView* view, ULONG reason) = 0;
  // The counters and states the host shows.
  virtual HRESULT OnUnreadTaskCountChanged(ICategoryView* view) = 0;
  virtual HRESULT OnTaskSelectedChanged(ICategoryView* view) = 0;
  virtual HRESULT OnActiveChanged(ICategoryView* view) = 0;

 protected:
  ~ICategoryViewEvent() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategoryMgrEvent>) { return IID_ICategoryMgrEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ICategoryEvent>) { return IID_ICategoryEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewEvent>) { return IID_ICategoryViewEvent; }
