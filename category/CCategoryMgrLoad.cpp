// CCategoryMgr's side of the category load at start-up: the request, the
// categories and views rebuilt from rows without commands, and the end of
// the load.

#include "category/CCategoryMgr.h"

#include "category/load/CCategoryMgrLoadInitiallyCommand.h"
#include "platform/com/ComObject.h"
#include "taskmgr/CTaskMgr.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

using tessary::platform::ComPtr;

constexpr uint32_t kNoId = ~uint32_t{0};

}  // namespace

// A second request while one is under way would build every category
// twice: it is refused.
HRESULT CCategoryMgr::LoadInitiallyAsync(ICategoryMgrLoadInitiallyCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  if (!root_) return KRN_E_NOT_INITIALIZED;
  auto command = std::make_unique<CCategoryMgrLoadInitiallyCommand>(this, callback, cookie);
  if ((state_ & (kCategoriesLoaded | kIdsValid)) == (kCategoriesLoaded | kIdsValid)) {
    command->CompleteAtOnce();
    return S_FALSE;
  }
  if (loadUnderWay_) return KRN_E_INVALID_STATE;
  command->AppendStatements();
  HRESULT result = PostCommand(std::move(command));
  if (SUCCEEDED(result)) loadUnderWay_ = true;
  return result;
}

HRESULT CCategoryMgr::RestoreCategory(uint32_t parentId, uint32_t id, const std::vector<uint32_t>& viewTypes,
                                      ComPtr<CCategory>& category) {
  owner_.DCheckCalledOnOwningThread();
  if (!root_ || id == kNoId) return E_INVALIDARG;
  CCategory* parent = parentId != kNoId ? FindCategoryById(parentId) : nullptr;
  if (parent == nullptr) parent = root_.Get();
  ComPtr<tessary::platform::ComObject<CCategory>> created;
  HRESULT result = tessary::platform::ComObject<CCategory>::Create(created, this, id, viewTypes);
  if (FAILED(result)) return result;
  // A counter the Configuration row left behind must not hand this id out.
  UpdateNextCategoryId(id);
  parent->AttachChild(ComPtr<CCategory>(created.Get()), kNoId);
  AnnounceNewCategory(*created.Get(), viewTypes, false);
  category = created.Get();
  return S_OK;
}

HRESULT CCategoryMgr::RestoreView(uint32_t categoryId, uint32_t type, uint32_t tagValue,
                                  const std::u16string& description, const std::u16string& name,
                                  ComPtr<CCategoryView>& view) {
  owner_.DCheckCalledOnOwningThread();
  if (categoryId == kNoId) {
    HRESULT result = aggregateViews_.CreateView(type, tagValue, description, name, view);
    if (result == S_OK) managerFirer_.FireAggregateCategoryViewCreated(this, view.Get());
    return FAILED(result) ? result : S_OK;
  }
  CCategory* category = FindCategoryById(categoryId);
  if (category == nullptr) return E_FAIL;
  HRESULT result = category->Views().CreateView(type, tagValue, description, name, view);
  if (result == S_OK) categoryFirer_.FireCategoryViewCreated(category, view.Get());
  return FAILED(result) ? result : S_OK;
}

void CCategoryMgr::PersistNewViews(CCategoryViewOwner& views) {
  for (CCategoryView* view : views.Views()) {
    if (view->Id() == kNoId) view->CreateStorageRecord();
  }
}

void CCategoryMgr::PersistNewViewsInTree(CCategory& category) {
  PersistNewViews(category.Views());
  for (const auto& child : category.Children()) PersistNewViewsInTree(*child);
}

void CCategoryMgr::FinishInitialLoad() {
  owner_.DCheckCalledOnOwningThread();
  loadUnderWay_ = false;
  UpdateNextCategoryId(kNoId);
  UpdateNextCategoryViewId(kNoId);
  // Placing the parked tasks makes the ids valid, which the new rows need.
  if (!AreCategoriesLoaded()) PlacePendingTasks();
  PersistNewViews(aggregateViews_);
  if (root_) PersistNewViewsInTree(*root_);
  storedViewOrders_.Apply();
  // Tasks still to come from the task manager's load get the order then.
  CTaskMgr* taskMgr = GetTaskMgr();
  if (taskMgr == nullptr || taskMgr->IsLoadedInitially()) storedViewOrders_.Clear();
}

}  // namespace QzTessary
