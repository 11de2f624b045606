/*
 * Defines the entry point to the category tree: callers start the initial load here, then reach
 * categories and views from the root, by id or by name. It also covers the aggregate views, which
 * belong to no single category, and the listeners. Loading is asynchronous and reports through a
 * callback.
 */
#pragma once

// The category manager's COM interface. Declaration order is slot order
// (0-2 are IUnknown). Owning thread only.

#include "platform/com/Bstr.h"
#include "tessary/Unknown.h"

struct ICategory;
struct ICategoryView;
struct IEnumCategoryView;
struct ICategoryMgrLoadInitiallyCallback;

inline constexpr IID IID_ICategoryMgr = tessary::platform::MakeGuid("{1B01C311-A054-400B-AAC0-81FA0EFBFB75}");

// AttachListener is slot 3 and DetachListener slot 4; as in any COM interface, a method put
// between existing ones breaks callers built against the earlier order.
struct ICategoryMgr : IUnknown {
  virtual HRESULT AttachListener(IUnknown* sink) = 0;
  virtual HRESULT DetachListener(IUnknown* sink) = 0;
  virtual HRESULT SetNecessaryCategoryViewType(const ULONG* aggregateTypes, ULONG aggregateCount,
                                               const ULONG* categoryTypes, ULONG categoryCount) = 0;
  // Hands out two arrays at once; both go back together through
  // ReleaseNecessaryCategoryViewTypeData.
  virtual HRESULT GetNecessaryCategoryViewType(ULONG** aggregateTypes, ULONG* aggregateCount, ULONG** categoryTypes,
                                               ULONG* categoryCount) = 0;
  virtual HRESULT ReleaseNecessaryCategoryViewTypeData(ULONG* aggregateTypes, ULONG* categoryTypes) = 0;
  // The cookie comes back unchanged with each callback, so one callback object can tell several
  // loads apart.
  virtual HRESULT LoadInitiallyAsync(ICategoryMgrLoadInitiallyCallback* callback, ULONG cookie) = 0;
  virtual HRESULT GetRootCategory(ICategory** category) = 0;
  virtual HRESULT CreateAggregateCategoryView(ULONG type, ULONG tagValue, BSTR description, BSTR name) = 0;
  virtual HRESULT DestroyAggregateCategoryView(ULONG type, ULONG tagValue) = 0;
  virtual HRESULT GetAggregateCategoryView(ULONG type, ULONG tagValue, ICategoryView** view) = 0;
  virtual HRESULT EnumAggregateCategoryView(IEnumCategoryView** enumerator) = 0;
  virtual HRESULT AssignAggregateCategoryViewTagValue(ULONG* tagValue) = 0;
  virtual HRESULT SetAggregateScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) = 0;
  virtual HRESULT GetAggregateScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) = 0;
  virtual HRESULT FindCategory(const WCHAR* name, ICategory** category) = 0;
  virtual HRESULT SetCurrentCategoryView(ICategoryView* view) = 0;
  virtual HRESULT GetCurrentCategoryView(ICategoryView** view) = 0;
  virtual HRESULT GetCategoryFromId(ULONG id, ICategory** category) = 0;
  virtual HRESULT GetCategoryViewFromId(ULONG id, ICategoryView** view) = 0;
  virtual HRESULT GetCurrentUserCategory(ICategory** category) = 0;

 protected:
  // Keeps callers from deleting the manager through this interface; they call Release instead.
  ~ICategoryMgr() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategoryMgr>) { return IID_ICategoryMgr; }
