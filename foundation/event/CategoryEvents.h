/*
 * Defines what a sink must implement to hear from the manager, a category or a view, and the
 * interface id by which it is recognised. The matching firer in CategoryEventFirers.h asks a sink
 * for its interface when it is attached, holds a counted reference and calls the methods one sink
 * after another. Each event passes its source object as the first argument, so one sink can serve
 * several sources.
 */
#pragma once
// The sink interfaces of the category manager, its categories and its views.
// Sinks are called on the owning thread; their results are ignored.

#include "tessary/Unknown.h"

// Only pointers to these types are passed, so declarations are enough and the header does not
// depend on their definitions.
struct ICategoryMgr;
struct ICategory;
struct ICategoryView;
struct ITaskBasic;

// A sink has to answer its interface's id in QueryInterface, or the firer's Attach returns FALSE.
// Changing a value here therefore shuts out sinks built with the old one.
inline constexpr IID IID_ICategoryMgrEvent = tessary::platform::MakeGuid("{12B850EB-5A1E-4C89-95DE-542409BFB0FF}");
inline constexpr IID IID_ICategoryEvent = tessary::platform::MakeGuid("{60E853A5-23FC-47E2-88D1-A35DED24C3B9}");
inline constexpr IID IID_ICategoryViewEvent = tessary::platform::MakeGuid("{54038ABA-2B40-4782-8C46-4C821352223D}");

// The methods are pure, so a sink must define all of them, even for events it has no use for.
// Their order fixes the vtable layout, so sinks and firers must be built from the same
// declaration.
struct ICategoryMgrEvent : IUnknown {
  virtual HRESULT OnInitialized(ICategoryMgr* manager) = 0;
  virtual HRESULT OnUninitializing(ICategoryMgr* manager) = 0;
  virtual HRESULT OnUninitialized(ICategoryMgr* manager) = 0;
  virtual HRESULT OnAggregateCategoryViewCreated(ICategoryMgr* manager, ICategoryView* view) = 0;
  virtual HRESULT OnAggregateCategoryViewDestroying(ICategoryMgr* manager, ICategoryView* view) = 0;
  virtual HRESULT OnAggregateCategoryViewDestroyed(ICategoryMgr* manager, ICategoryView* view) = 0;
  virtual HRESULT OnCurrentCategoryViewChanged(ICategoryMgr* manager) = 0;

 protected:
  // Protected and not virtual: a sink cannot be deleted through this interface, only given up with
  // Release.
  ~ICategoryMgrEvent() = default;
};

struct ICategoryEvent : IUnknown {
  virtual HRESULT OnInitialized(ICategory* category) = 0;
  virtual HRESULT OnUninitializing(ICategory* category) = 0;
  virtual HRESULT OnUninitialized(ICategory* category) = 0;
  virtual HRESULT OnChildCreated(ICategory* parent, ICategory* child) = 0;
  virtual HRESULT OnChildDestroying(ICategory* parent, ICategory* child) = 0;
  virtual HRESULT OnChildDestroyed(ICategory* parent, ICategory* child) = 0;
  // Unlike the created and destroyed events, which name a single child, this one reports a batch
  // as an array with its length.
  virtual HRESULT OnChildInserted(ICategory* parent, ICategory** categories, ULONG count) = 0;
  virtual HRESULT OnCategoryViewCreated(ICategory* category, ICategoryView* view) = 0;
  virtual HRESULT OnCategoryViewDestroying(ICategory* category, ICategoryView* view) = 0;
  virtual HRESULT OnCategoryViewDestroyed(ICategory* category, ICategoryView* view) = 0;
  virtual HRESULT OnTaskInserted(ICategory* category, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoving(ICategory* category, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoved(ICategory* category, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnNameChanged(ICategory* category) = 0;
  virtual HRESULT OnDescriptionChanged(ICategory* category) = 0;
  virtual HRESULT OnDefaultPathChanged(ICategory* category) = 0;
  virtual HRESULT OnIconIndexChanged(ICategory* category) = 0;
  virtual HRESULT OnIconPathChanged(ICategory* category) = 0;

 protected:
  ~ICategoryEvent() = default;
};

struct ICategoryViewEvent : IUnknown {
  virtual HRESULT OnInitialized(ICategoryView* view) = 0;
  virtual HRESULT OnUninitializing(ICategoryView* view) = 0;
  virtual HRESULT OnUninitialized(ICategoryView* view) = 0;
  virtual HRESULT OnTaskInserted(ICategoryView* view, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoving(ICategoryView* view, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoved(ICategoryView* view, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskMoving(ICategoryView* view, ITaskBasic** tasks, ULONG count, ULONG reason) = 0;
  virtual HRESULT OnTaskMoved(ICategoryView* view, ITaskBasic** tasks, ULONG count, ULONG reason) = 0;
  virtual HRESULT OnTaskSorted(ICategoryView* view, ULONG reason) = 0;
  virtual HRESULT OnUnreadTaskCountChanged(ICategoryView* view) = 0;
  virtual HRESULT OnTaskSelectedChanged(ICategoryView* view) = 0;
  virtual HRESULT OnActiveChanged(ICategoryView* view) = 0;

 protected:
  ~ICategoryViewEvent() = default;
};

// The parameter carries only a type, so the overload is chosen at compile time and no sink object
// is needed: std::type_identity<ICategoryEvent> gives IID_ICategoryEvent. A new event interface
// needs its own overload.
constexpr IID InterfaceIdOf(std::type_identity<ICategoryMgrEvent>) { return IID_ICategoryMgrEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ICategoryEvent>) { return IID_ICategoryEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewEvent>) { return IID_ICategoryViewEvent; }
