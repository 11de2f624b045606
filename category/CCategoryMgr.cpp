#include "category/CCategoryMgr.h"

#include "tasktypes/NotBuiltYet.h"

namespace QzTessary {

namespace {

constexpr uint32_t kNoId = ~uint32_t{0};

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CCategoryMgr::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CCategoryMgr, ICategoryMgr>(),
      tessary::platform::ImplementationEntry<CCategoryMgr>(),
  };
  return kMap;
}

HRESULT CCategoryMgr::Initialize() {
  owner_.DCheckCalledOnOwningThread();
  state_ |= kInitialized;
  return S_OK;
}

void CCategoryMgr::Uninitialize() {
  owner_.DCheckCalledOnOwningThread();
  state_ &= ~kInitialized;
}

void CCategoryMgr::RunDownloadSchedule() {
  owner_.DCheckCalledOnOwningThread();
  // The schedule view and every category run their start scheduler here;
  // an empty tree has none.
}

void CCategoryMgr::UpdateViewOrders() {
  owner_.DCheckCalledOnOwningThread();
  // Every view rebuilds a stale order index here; an empty tree has none.
}

uint32_t CCategoryMgr::RaiseNextId(uint32_t next, uint32_t storedId) {
  if (storedId == kNoId) return next == kNoId ? 0 : next;
  if (next == kNoId || next <= storedId) return storedId + 1;
  return next;
}

uint32_t CCategoryMgr::UpdateNextCategoryId(uint32_t storedId) {
  owner_.DCheckCalledOnOwningThread();
  nextCategoryId_ = RaiseNextId(nextCategoryId_, storedId);
  return nextCategoryId_;
}

uint32_t CCategoryMgr::UpdateNextCategoryViewId(uint32_t storedId) {
  owner_.DCheckCalledOnOwningThread();
  nextViewId_ = RaiseNextId(nextViewId_, storedId);
  return nextViewId_;
}

void CCategoryMgr::OnTaskChanged(CTaskBasic*, uint32_t) {
  owner_.DCheckCalledOnOwningThread();
  // The views come with the category tree; until then none holds a task.
}

void CCategoryMgr::OnTaskUserReadChanged(CTaskBasic*) {
  owner_.DCheckCalledOnOwningThread();
  // As OnTaskChanged: no view holds a task yet.
}

CCategory* CCategoryMgr::FindCurrentUserCategory() {
  owner_.DCheckCalledOnOwningThread();
  return nullptr;
}

HRESULT CCategoryMgr::AttachListener(IUnknown*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::DetachListener(IUnknown*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::SetNecessaryCategoryViewType(const ULONG*, ULONG, const ULONG*, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::GetNecessaryCategoryViewType(ULONG** aggregateTypes, ULONG*, ULONG** categoryTypes, ULONG*) {
  owner_.DCheckCalledOnOwningThread();
  NotBuiltYet(aggregateTypes);
  return NotBuiltYet(categoryTypes);
}

HRESULT CCategoryMgr::ReleaseNecessaryCategoryViewTypeData(ULONG*, ULONG*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::LoadInitiallyAsync(ICategoryMgrLoadInitiallyCallback*, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::GetRootCategory(ICategory** category) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(category);
}

HRESULT CCategoryMgr::CreateAggregateCategoryView(ULONG, ULONG, BSTR, BSTR) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::DestroyAggregateCategoryView(ULONG, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::GetAggregateCategoryView(ULONG, ULONG, ICategoryView** view) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(view);
}

HRESULT CCategoryMgr::EnumAggregateCategoryView(IEnumCategoryView** enumerator) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(enumerator);
}

HRESULT CCategoryMgr::AssignAggregateCategoryViewTagValue(ULONG*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::SetAggregateScheduleStrategy(ULONG, ULONG, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::GetAggregateScheduleStrategy(ULONG*, ULONG*, ULONG*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::FindCategory(const WCHAR*, ICategory** category) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(category);
}

HRESULT CCategoryMgr::SetCurrentCategoryView(ICategoryView*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CCategoryMgr::GetCurrentCategoryView(ICategoryView** view) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(view);
}

HRESULT CCategoryMgr::GetCategoryFromId(ULONG, ICategory** category) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(category);
}

HRESULT CCategoryMgr::GetCategoryViewFromId(ULONG, ICategoryView** view) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(view);
}

HRESULT CCategoryMgr::GetCurrentUserCategory(ICategory** category) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(category);
}

}  // namespace QzTessary
