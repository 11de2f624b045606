// CCategory's view slots: its views, their tag values and its schedule
// strategy, all held by its view container.

#include "category/CCategory.h"

#include "category/CCategoryMgr.h"
#include "category/view/CategoryViewType.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

using tessary::platform::ComPtr;

// A null BSTR becomes an empty text; otherwise the stored length is used, so embedded null
// characters are kept.
std::u16string TextOf(BSTR text) { return text != nullptr ? std::u16string(text, SysStringLen(text)) : u""; }

}  // namespace

// Creates and stores the view through the container. The slot is cleared once the arguments pass,
// so later failures leave it null; unlike GetView, it need not be null on entry.
HRESULT CCategory::CreateView(ULONG type, ULONG tagValue, BSTR description, BSTR name, ICategoryView** view) {
  owner_.DCheckCalledOnOwningThread();
  if (type >= kCategoryViewTypeCount || view == nullptr) return E_INVALIDARG;
  *view = nullptr;
  // The manager is needed for the event and the filling, so a detached category is refused before
  // the container creates anything.
  CCategoryMgr* manager = LiveManager();
  if (manager == nullptr) return KRN_E_OBJECT_DETACHED;
  ComPtr<CCategoryView> created;
  HRESULT result = views_.CreateViewAndStore(type, tagValue, TextOf(description), TextOf(name), created);
  if (FAILED(result)) return result;
  // Only a new view is announced and filled, in that order, so listeners know it before its tasks
  // arrive. Other success codes skip both but still hand out the view in created.
  if (result == S_OK) {
    manager->CategoryFirer().FireCategoryViewCreated(this, created.Get());
    manager->FillNewView(*created);
  }
  *view = created.Detach();
  return result;
}

HRESULT CCategory::DestroyView(ULONG type, ULONG tagValue) {
  owner_.DCheckCalledOnOwningThread();
  if (type >= kCategoryViewTypeCount) return E_INVALIDARG;
  return views_.DestroyView(type, tagValue);
}

// The slot must be null on entry, so no reference held by the caller is lost. The view found gets
// one more reference, which the caller releases; no match is E_FAIL.
HRESULT CCategory::GetView(ULONG type, ULONG tagValue, ICategoryView** view) {
  owner_.DCheckCalledOnOwningThread();
  if (type >= kCategoryViewTypeCount || view == nullptr || *view != nullptr) return E_INVALIDARG;
  CCategoryView* found = views_.FindView(type, tagValue);
  if (found == nullptr) return E_FAIL;
  *view = found;
  found->AddRef();
  return S_OK;
}

HRESULT CCategory::EnumView(IEnumCategoryView** enumerator) {
  owner_.DCheckCalledOnOwningThread();
  if (enumerator == nullptr || *enumerator != nullptr) return E_INVALIDARG;
  return views_.EnumViews(enumerator);
}

// The tag comes from this category's own container, separate from the manager's aggregate one.
// Zero means none could be assigned and is reported as E_FAIL.
HRESULT CCategory::AssignCategoryViewTagValue(ULONG* tagValue) {
  owner_.DCheckCalledOnOwningThread();
  if (tagValue == nullptr) return E_INVALIDARG;
  *tagValue = views_.AssignTagValue();
  return *tagValue != 0 ? S_OK : E_FAIL;
}

// The strategy is kept by the container; the values and the result pass through unchanged.
HRESULT CCategory::SetScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) {
  owner_.DCheckCalledOnOwningThread();
  return views_.SetScheduleStrategy(viewType, maxRunningTasks, stallSeconds);
}

HRESULT CCategory::GetScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) {
  owner_.DCheckCalledOnOwningThread();
  return views_.GetScheduleStrategy(viewType, maxRunningTasks, stallSeconds);
}

}  // namespace QzTessary
