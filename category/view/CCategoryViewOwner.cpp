/*
 * Keeps the views of one owner in one list per view type and carries every lookup, fan-out and
 * teardown over those lists. Whole-owner operations walk the flat snapshot from Views(), while
 * lookups by type and tag go straight to one list. New views enter through CreateView, and both
 * DestroyView and Clear take them out through Remove, which fires the leaving events around the
 * erase. Storage and events go through site_, which may be null; the lists then still change, but
 * nothing is stored or fired from here.
 */
#include "category/view/CCategoryViewOwner.h"

#include <algorithm>

#include "category/view/CCategoryViewSite.h"
#include "category/view/CEnumCategoryView.h"
#include "foundation/event/CategoryEventFirers.h"
#include "platform/log/DiagnosticLog.h"

namespace QzTessary {

using tessary::platform::ComPtr;

CCategoryViewOwner::~CCategoryViewOwner() {
  // Each view was created with a pointer to this owner and a client may still hold it, so the link
  // is cut before the owner's memory goes.
  for (CCategoryView* view : Views()) view->Detach();
}

// The pointers carry no reference and are good only while the lists hold the views. Being a copy,
// the vector stays valid for a loop even if a list grows meanwhile.
std::vector<CCategoryView*> CCategoryViewOwner::Views() const {
  std::vector<CCategoryView*> views;
  for (const auto& list : lists_) {
    for (const auto& view : list) views.push_back(view.Get());
  }
  return views;
}

CCategoryView* CCategoryViewOwner::FindView(uint32_t type, uint32_t tagValue) const {
  // The range check must come before the index, since lists_ has just kCategoryViewTypeCount
  // entries.
  if (type >= kCategoryViewTypeCount) return nullptr;
  for (const auto& view : lists_[type]) {
    if (view->TagValue() == tagValue) return view.Get();
  }
  return nullptr;
}

CCategoryView* CCategoryViewOwner::FindViewById(uint32_t id) const {
  for (CCategoryView* view : Views()) {
    if (view->Id() == id) return view;
  }
  return nullptr;
}

// Type and tag together identify a view, so a repeated call hands back the existing one and
// ignores the given description and name.
HRESULT CCategoryViewOwner::CreateView(uint32_t type, uint32_t tagValue, const std::u16string& description,
                                       const std::u16string& name, ComPtr<CCategoryView>& view) {
  if (type >= kCategoryViewTypeCount || tagValue == 0) return E_INVALIDARG;
  if (CCategoryView* existing = FindView(type, tagValue)) {
    view = existing;
    return S_FALSE;
  }
  ComPtr<CCategoryView> created;
  HRESULT result = CCategoryView::Create(this, type, CCategoryView::kNoId, tagValue, created);
  if (FAILED(result)) return result;
  created->InitTexts(description, name);
  auto& list = lists_[type];
  // The untagged view goes to the front whenever it is created; GetScheduleView looks for it there
  // and nowhere else.
  list.insert(tagValue == CCategoryView::kNoTag ? list.begin() : list.end(), created);
  view = std::move(created);
  return S_OK;
}

HRESULT CCategoryViewOwner::CreateViewAndStore(uint32_t type, uint32_t tagValue, const std::u16string& description,
                                               const std::u16string& name, ComPtr<CCategoryView>& view) {
  HRESULT result = CreateView(type, tagValue, description, name, view);
  // Comparing with S_OK rather than testing for success leaves out S_FALSE, whose view already
  // existed. A failed store is only logged: the view stays in its list and the caller still gets
  // S_OK.
  if (result == S_OK && view->Id() != CCategoryView::kNoId && site_ != nullptr &&
      FAILED(site_->StoreNewView(*view))) {
    tessary::platform::LogCause("a new view's row could not be stored");
  }
  return result;
}

// The view must be in its list, because the erase does not check for a missing entry. Handlers of
// the first two events still find the view through this owner; those of the last two no longer do.
void CCategoryViewOwner::Remove(const ComPtr<CCategoryView>& view) {
  // This reference keeps the view alive for the closing events after the list has dropped its own.
  ComPtr<CCategoryView> held = view;
  if (site_ != nullptr) {
    site_->ViewFirer().FireUninitializing(held.Get());
    site_->OnViewDestroying(category_, held.Get());
  }
  auto& list = lists_[held->Type()];
  list.erase(std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.Get() == held.Get(); }));
  held->Detach();
  if (site_ != nullptr) {
    site_->OnViewDestroyed(category_, held.Get());
    site_->ViewFirer().FireUninitialized(held.Get());
  }
}

HRESULT CCategoryViewOwner::DestroyView(uint32_t type, uint32_t tagValue) {
  CCategoryView* view = FindView(type, tagValue);
  if (view == nullptr) return S_OK;
  if (view->Id() != CCategoryView::kNoId && site_ != nullptr) {
    // The row goes first, so that a failure returns with the view and its list untouched.
    HRESULT result = site_->StoreViewDestroyed(view->Id());
    if (FAILED(result)) return result;
  }
  Remove(ComPtr<CCategoryView>(view));
  return S_OK;
}

void CCategoryViewOwner::Clear() {
  for (CCategoryView* view : Views()) view->FlushOrder();
  // Flushing is finished by now, as Remove detaches each view. Taking from the back makes the
  // untagged view the last of its type to go.
  for (auto& list : lists_) {
    while (!list.empty()) Remove(ComPtr<CCategoryView>(list.back()));
  }
}

HRESULT CCategoryViewOwner::EnumViews(IEnumCategoryView** enumerator) const {
  // The items own references, so the enumerator's views outlive a later removal from the lists.
  std::vector<ComPtr<ICategoryView>> items;
  for (CCategoryView* view : Views()) items.emplace_back(view);
  return FAILED(CEnumCategoryView::Create(std::move(items), 0, enumerator)) ? E_FAIL : S_OK;
}

// Tags are treated as bits shared by all view types. With tags 1 and 2 in use, free ends in binary
// 1100 and the result is 4.
uint32_t CCategoryViewOwner::AssignTagValue() const {
  uint32_t free = ~uint32_t{0};
  for (CCategoryView* view : Views()) {
    if (view->TagValue() != CCategoryView::kNoTag) free &= ~view->TagValue();
  }
  // Adding 1 to the complement gives the two's complement negative, and the AND keeps the lowest
  // set bit; when free is 0 the result is 0.
  return free & (~free + 1);
}

bool CCategoryViewOwner::IsEmpty() const {
  const auto views = Views();
  return std::all_of(views.begin(), views.end(), [](const CCategoryView* view) { return view->TaskCount() == 0; });
}

void CCategoryViewOwner::NotifyTaskChanged(CTaskBasic* task, uint32_t changeMask) {
  for (CCategoryView* view : Views()) view->OnTaskChanged(task, changeMask);
}

void CCategoryViewOwner::NotifyUserReadChanged(CTaskBasic* task) {
  if (site_ == nullptr) return;
  for (CCategoryView* view : Views()) {
    if (view->AcceptsTask(*task)) site_->FireViewUnreadTaskCountChanged(view);
  }
}

void CCategoryViewOwner::RemoveTask(CTaskBasic* task) {
  for (CCategoryView* view : Views()) view->RemoveTask(task);
}

void CCategoryViewOwner::UpdateViewOrders() {
  for (CCategoryView* view : Views()) view->EnsureOrder();
}

void CCategoryViewOwner::CreateStorageRecords() {
  for (CCategoryView* view : Views()) view->CreateStorageRecord();
}

// The first failure ends the walk, and tasks that earlier views have added are not taken back
// here.
HRESULT CCategoryViewOwner::CollectTasks(uint32_t level, CEnumTask& enumerator) {
  for (CCategoryView* view : Views()) {
    HRESULT result = view->CollectTasks(level, enumerator);
    if (FAILED(result)) return result;
  }
  return S_OK;
}

HRESULT CCategoryViewOwner::SetScheduleStrategy(uint32_t viewType, uint32_t maxRunningTasks, uint32_t stallSeconds) {
  // A refused type returns before any assignment, so the previous strategy stays whole. The two
  // numbers are stored unchecked.
  if (viewType != CVT_Normal && viewType != CVT_Unfinished) return E_INVALIDARG;
  scheduleViewType_ = viewType;
  maxRunningTasks_ = maxRunningTasks;
  stallSeconds_ = stallSeconds;
  return S_OK;
}

HRESULT CCategoryViewOwner::GetScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) const {
  if (viewType == nullptr || maxRunningTasks == nullptr || stallSeconds == nullptr) return E_INVALIDARG;
  *viewType = scheduleViewType_;
  *maxRunningTasks = maxRunningTasks_;
  *stallSeconds = stallSeconds_;
  return S_OK;
}

CCategoryView* CCategoryViewOwner::GetScheduleView() const {
  // An unset type is all ones, so the range check also catches it before it can index lists_.
  if (scheduleViewType_ >= kCategoryViewTypeCount || lists_[scheduleViewType_].empty()) return nullptr;
  CCategoryView* first = lists_[scheduleViewType_].front().Get();
  return first->TagValue() == CCategoryView::kNoTag ? first : nullptr;
}

}  // namespace QzTessary
