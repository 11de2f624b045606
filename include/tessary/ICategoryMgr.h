#pragma once

// The category manager's COM interface (ITessary::GetCategoryMgr): the tree
// of categories under one root, the aggregate views over every category,
// and the current view. The tree is read from the task database once by
// LoadInitiallyAsync; categories can be made only after it.
// Declaration order is slot order (0-2 are IUnknown).
//
// Threads: owning thread only; callbacks and events come there.
//
// Ownership: as in ICategory.h: counted interfaces out through null-filled
// out pointers, arrays freed by the matching Release/Free method. Lookups
// of a closed private category answer E_ACCESSDENIED (see ICategory.h).

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct ICategory;
struct ICategoryView;
struct IEnumCategoryView;
struct ICategoryMgrLoadInitiallyCallback;

inline constexpr IID IID_ICategoryMgr = tessary::platform::MakeGuid("{1B01C311-A054-400B-AAC0-81FA0EFBFB75}");

struct ICategoryMgr : IUnknown {
  // Attaches `sink` to each of ICategoryMgrEvent, ICategoryEvent and
  // ICategoryViewEvent (CategoryEvents.h) it answers; the manager holds a
  // reference until DetachListener. GEN_E_NO_MATCHING_SINK when it answers
  // none (or, detaching, was not attached).
  virtual HRESULT AttachListener(IUnknown* sink) = 0;
  virtual HRESULT DetachListener(IUnknown* sink) = 0;
  // The view types (ECategoryViewType) every new aggregate view set and
  // every new category gets by itself; E_INVALIDARG for an unknown type.
  // The arrays are copied.
  virtual HRESULT SetNecessaryCategoryViewType(const ULONG* aggregateTypes, ULONG aggregateCount,
                                               const ULONG* categoryTypes, ULONG categoryCount) = 0;
  // New arrays, freed with ReleaseNecessaryCategoryViewTypeData; either
  // pair of out pointers may be null.
  virtual HRESULT GetNecessaryCategoryViewType(ULONG** aggregateTypes, ULONG* aggregateCount, ULONG** categoryTypes,
                                               ULONG* categoryCount) = 0;
  virtual HRESULT ReleaseNecessaryCategoryViewTypeData(ULONG* aggregateTypes, ULONG* categoryTypes) = 0;
  // Reads the stored categories and views; the callback hears each of them,
  // then Complete. S_FALSE when loaded already (Complete came before the
  // return); KRN_E_INVALID_STATE while a load is under way;
  // KRN_E_NOT_INITIALIZED before the kernel started.
  virtual HRESULT LoadInitiallyAsync(ICategoryMgrLoadInitiallyCallback* callback, ULONG cookie) = 0;
  // E_FAIL before the kernel started.
  virtual HRESULT GetRootCategory(ICategory** category) = 0;
  // The aggregate views span every category; type and tag as in
  // ICategory::CreateView, and the same answers.
  virtual HRESULT CreateAggregateCategoryView(ULONG type, ULONG tagValue, BSTR description, BSTR name) = 0;
  virtual HRESULT DestroyAggregateCategoryView(ULONG type, ULONG tagValue) = 0;
  virtual HRESULT GetAggregateCategoryView(ULONG type, ULONG tagValue, ICategoryView** view) = 0;
  virtual HRESULT EnumAggregateCategoryView(IEnumCategoryView** enumerator) = 0;
  virtual HRESULT AssignAggregateCategoryViewTagValue(ULONG* tagValue) = 0;
  // The scheduling of the tasks of the root (no category); as in
  // ICategory::SetScheduleStrategy.
  virtual HRESULT SetAggregateScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) = 0;
  virtual HRESULT GetAggregateScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) = 0;
  // A category named `name` (exact match); E_FAIL when there is none.
  virtual HRESULT FindCategory(const WCHAR* name, ICategory** category) = 0;
  // The view the host shows (null: none); E_NOINTERFACE for a view of
  // another kernel. ICategoryMgrEvent hears a change.
  virtual HRESULT SetCurrentCategoryView(ICategoryView* view) = 0;
  // S_FALSE with null when there is none.
  virtual HRESULT GetCurrentCategoryView(ICategoryView** view) = 0;
  // E_FAIL for an unknown id; E_ACCESSDENIED for a closed private one.
  virtual HRESULT GetCategoryFromId(ULONG id, ICategory** category) = 0;
  virtual HRESULT GetCategoryViewFromId(ULONG id, ICategoryView** view) = 0;
  // The private category of the logged-in user (ITessary::SetUserInfo),
  // made as "Private" below the root on first request; E_FAIL without a
  // logged-in user.
  virtual HRESULT GetCurrentUserCategory(ICategory** category) = 0;

 protected:
  ~ICategoryMgr() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategoryMgr>) { return IID_ICategoryMgr; }
