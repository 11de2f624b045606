#pragma once

// The kernel's category manager: what the kernel calls at its start, stop,
// tick and initialise command. The tree and the views come with the
// categories; until then the manager holds none, so the schedule and the
// view orders have nothing to visit and no category belongs to the current
// user. The COM slots not built yet answer E_NOTIMPL and clear their out
// pointer.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>

#include "category/ICategoryMgr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzTessary {

class CCategory;
class CTaskBasic;
class CCategoryMgrDriver;

class CCategoryMgr : public tessary::platform::ObjectRoot, public ICategoryMgr {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  CCategoryMgr() = default;

  void SetDriver(CCategoryMgrDriver* driver) { driver_ = driver; }

  // Makes the root and the aggregate views; S_OK.
  HRESULT Initialize();
  void Uninitialize();
  BOOL IsInitialized() const { return (state_ & kInitialized) != 0 ? TRUE : FALSE; }

  // On every answer of the global speed query.
  void RunDownloadSchedule();
  void UpdateViewOrders();

  // The stored "MaxCategoryId" / "MaxCategoryViewId"; each answers the next
  // free id.
  uint32_t UpdateNextCategoryId(uint32_t storedId);
  uint32_t UpdateNextCategoryViewId(uint32_t storedId);

  // A task changed in the ways `mask` names; the views holding it re-sort.
  void OnTaskChanged(CTaskBasic* task, uint32_t mask);
  // A task's UserRead flag changed; the views holding it recount.
  void OnTaskUserReadChanged(CTaskBasic* task);

  // The category whose user name is the current user's, or null.
  CCategory* FindCurrentUserCategory();

  HRESULT AttachListener(IUnknown* sink) override;
  HRESULT DetachListener(IUnknown* sink) override;
  HRESULT SetNecessaryCategoryViewType(const ULONG* aggregateTypes, ULONG aggregateCount, const ULONG* categoryTypes,
                                       ULONG categoryCount) override;
  HRESULT GetNecessaryCategoryViewType(ULONG** aggregateTypes, ULONG* aggregateCount, ULONG** categoryTypes,
                                       ULONG* categoryCount) override;
  HRESULT ReleaseNecessaryCategoryViewTypeData(ULONG* aggregateTypes, ULONG* categoryTypes) override;
  HRESULT LoadInitiallyAsync(ICategoryMgrLoadInitiallyCallback* callback, ULONG cookie) override;
  HRESULT GetRootCategory(ICategory** category) override;
  HRESULT CreateAggregateCategoryView(ULONG type, ULONG tagValue, BSTR description, BSTR name) override;
  HRESULT DestroyAggregateCategoryView(ULONG type, ULONG tagValue) override;
  HRESULT GetAggregateCategoryView(ULONG type, ULONG tagValue, ICategoryView** view) override;
  HRESULT EnumAggregateCategoryView(IEnumCategoryView** enumerator) override;
  HRESULT AssignAggregateCategoryViewTagValue(ULONG* tagValue) override;
  HRESULT SetAggregateScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) override;
  HRESULT GetAggregateScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) override;
  HRESULT FindCategory(const WCHAR* name, ICategory** category) override;
  HRESULT SetCurrentCategoryView(ICategoryView* view) override;
  HRESULT GetCurrentCategoryView(ICategoryView** view) override;
  HRESULT GetCategoryFromId(ULONG id, ICategory** category) override;
  HRESULT GetCategoryViewFromId(ULONG id, ICategoryView** view) override;
  HRESULT GetCurrentUserCategory(ICategory** category) override;

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  static constexpr uint32_t kInitialized = 1;

  static uint32_t RaiseNextId(uint32_t next, uint32_t storedId);

  // Owning thread only.
  CCategoryMgrDriver* driver_ = nullptr;
  uint32_t state_ = 0;
  uint32_t nextCategoryId_ = ~uint32_t{0};
  uint32_t nextViewId_ = ~uint32_t{0};
};

}  // namespace QzTessary
