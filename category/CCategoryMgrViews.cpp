// CCategoryMgr's views: the aggregate views and their slots, the current
// view, and the site every view reaches the manager through (its events, the
// view id counter and the CategoryView rows).

#include "category/CCategoryMgr.h"

#include <vector>

#include "category/CCategoryMgrDriver.h"
#include "category/CategoryViewCommands.h"
#include "kernel/journal/CBatchOperationJournal.h"
#include "platform/log/DiagnosticLog.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

using tessary::platform::ComPtr;

// All ones marks a missing id: a view without a stored row carries it, and TakeNextViewId answers
// it when it has no id to give.
constexpr uint32_t kNoId = ~uint32_t{0};

// The out slot must exist and already hold null. Refusing a filled slot keeps a reference the
// caller still owns from being overwritten and leaked.
template <class T>
bool IsNullInitialisedOut(T** out) {
  return out != nullptr && *out == nullptr;
}

// The length comes from the BSTR's own prefix, so embedded null characters survive. A null BSTR is
// a valid empty text.
std::u16string TextOf(BSTR text) { return text != nullptr ? std::u16string(text, SysStringLen(text)) : u""; }

// The AddRef is the caller's own reference, to be released by the caller. The view must not be
// null; callers here check that first.
HRESULT HandOutView(CCategoryView* view, ICategoryView** out) {
  *out = view;
  view->AddRef();
  return S_OK;
}

}  // namespace

// Makes one untagged view with empty texts for each type in aggregateViewTypes_. Nothing is stored
// here: FinishInitialLoad later writes rows for the views that still have no id.
void CCategoryMgr::CreateAggregateViews() {
  for (uint32_t type : aggregateViewTypes_) {
    ComPtr<CCategoryView> view;
    // Only S_OK means a new view. Any other result, success codes included, passes without an
    // event, so listeners are not told of a creation that did not happen.
    if (aggregateViews_.CreateView(type, CCategoryView::kNoTag, u"", u"", view) == S_OK) {
      managerFirer_.FireAggregateCategoryViewCreated(this, view.Get());
    }
  }
}

// Depth first: a category's own views are tried before its children's, and the first match ends
// the search. Null means no view in this subtree has the id.
CCategoryView* CCategoryMgr::FindViewInTree(CCategory& category, uint32_t id) {
  if (CCategoryView* view = category.Views().FindViewById(id)) return view;
  for (const auto& child : category.Children()) {
    if (CCategoryView* view = FindViewInTree(*child, id)) return view;
  }
  return nullptr;
}

// While a batch journal is open, the change is offered to it first. If the journal records it, no
// event is fired here; without a journal, or if it declines, listeners are told at once.
void CCategoryMgr::FireViewTaskInserted(ICategoryView* view, ITaskBasic** tasks, ULONG count) {
  CBatchOperationJournal* journal = OpenBatchJournal();
  if (journal != nullptr && journal->RecordViewTasks(view, tasks, count, CBatchOperationJournal::kTaskInserted)) return;
  viewFirer_.FireTaskInserted(view, tasks, count);
}

// Takes the same route as an insertion but records kTaskRemoved, so the journal can tell the two
// apart.
void CCategoryMgr::FireViewTaskRemoved(ICategoryView* view, ITaskBasic** tasks, ULONG count) {
  CBatchOperationJournal* journal = OpenBatchJournal();
  if (journal != nullptr && journal->RecordViewTasks(view, tasks, count, CBatchOperationJournal::kTaskRemoved)) return;
  viewFirer_.FireTaskRemoved(view, tasks, count);
}

// Here the journal gets just the view and the kind of change, as the event itself carries no
// tasks.
void CCategoryMgr::FireViewTaskSelectedChanged(ICategoryView* view) {
  CBatchOperationJournal* journal = OpenBatchJournal();
  if (journal != nullptr && journal->RecordViewChange(view, CBatchOperationJournal::kViewSelectionChanged)) return;
  viewFirer_.FireTaskSelectedChanged(view);
}

void CCategoryMgr::FireViewUnreadTaskCountChanged(ICategoryView* view) {
  CBatchOperationJournal* journal = OpenBatchJournal();
  if (journal != nullptr && journal->RecordViewChange(view, CBatchOperationJournal::kViewUnreadCountChanged)) return;
  viewFirer_.FireUnreadTaskCountChanged(view);
}

// Hands out the counter's value and then advances it: with nextViewId_ at 7 the caller gets 7 and
// 8 is kept. Before the ids are valid, or once the counter has reached all ones, the answer is
// kNoId and the counter stays put, so it cannot wrap round to ids already in use.
uint32_t CCategoryMgr::TakeNextViewId() {
  owner_.DCheckCalledOnOwningThread();
  if ((state_ & kIdsValid) == 0 || nextViewId_ == kNoId) return kNoId;
  return nextViewId_++;
}

// The row is filled from the view's current values, including the id it has by now, with
// kNoSortProperty in the sort column. Without a driver the builder is given a null configuration
// manager. The result is that of posting the command.
HRESULT CCategoryMgr::StoreNewView(const CCategoryView& view) {
  CategoryViewRow row{view.Id(),       view.Type(),        view.CategoryId(), kNoSortProperty,
                      view.TagValue(), view.Description(), view.Name()};
  return PostCommand(
      BuildCreateCategoryViewCommand(driver_ != nullptr ? driver_->GetConfigurationMgr() : nullptr, row));
}

HRESULT CCategoryMgr::StoreViewDestroyed(uint32_t viewId) { return PostCommand(BuildDestroyCategoryViewCommand(viewId)); }

// Each text has its own command, so changing the name leaves the stored description alone; a value
// of which other than kName goes to the description.
HRESULT CCategoryMgr::StoreViewText(uint32_t viewId, ViewText which, const std::u16string& text) {
  if (which == ViewText::kName) return PostCommand(BuildSetCategoryViewNameCommand(viewId, text));
  return PostCommand(BuildSetCategoryViewDescriptionCommand(viewId, text));
}

// The builder accepts the orders of several views; this passes a span over a single one.
HRESULT CCategoryMgr::StoreViewOrder(uint32_t viewId, const std::vector<ULONGLONG>& taskIds) {
  // ULONGLONG and uint64_t can be different types of the same width, so the vector is copied
  // element by element rather than passed on directly.
  const std::vector<uint64_t> ids(taskIds.begin(), taskIds.end());
  const CategoryViewOrder order{viewId, ids};
  return PostCommand(BuildSetCategoryViewsOrderDataCommand(std::span<const CategoryViewOrder>(&order, 1)));
}

// The current view is given up before the destroying event goes out, so a listener that asks for
// the current view during that event no longer gets this one.
void CCategoryMgr::OnViewDestroying(CCategory* category, ICategoryView* view) {
  if (currentView_ && static_cast<ICategoryView*>(currentView_.Get()) == view) {
    currentView_.Reset();
    managerFirer_.FireCurrentCategoryViewChanged(this);
  }
  // A null category, or one whose id is all ones, means the event belongs to the manager's
  // aggregate listeners. OnViewDestroyed tests the same condition, so both halves of the pair
  // reach the same kind of listener.
  if (category != nullptr && category->Id() != kNoId) {
    categoryFirer_.FireCategoryViewDestroying(category, view);
  } else {
    managerFirer_.FireAggregateCategoryViewDestroying(this, view);
  }
}

void CCategoryMgr::OnViewDestroyed(CCategory* category, ICategoryView* view) {
  if (category != nullptr && category->Id() != kNoId) {
    categoryFirer_.FireCategoryViewDestroyed(category, view);
  } else {
    managerFirer_.FireAggregateCategoryViewDestroyed(this, view);
  }
}

// Unlike CreateAggregateViews, this stores the view as part of creating it. The result is returned
// unchanged, so the caller can tell S_OK, a new view, from other success codes.
HRESULT CCategoryMgr::CreateAggregateCategoryView(ULONG type, ULONG tagValue, BSTR description, BSTR name) {
  owner_.DCheckCalledOnOwningThread();
  if (type >= kCategoryViewTypeCount) return E_INVALIDARG;
  ComPtr<CCategoryView> view;
  HRESULT result = aggregateViews_.CreateViewAndStore(type, tagValue, TextOf(description), TextOf(name), view);
  if (result == S_OK) {
    // The creation is announced before the view is filled, so listeners know the view before they
    // hear of tasks put into it.
    managerFirer_.FireAggregateCategoryViewCreated(this, view.Get());
    FillNewView(*view);
  }
  return result;
}

HRESULT CCategoryMgr::DestroyAggregateCategoryView(ULONG type, ULONG tagValue) {
  owner_.DCheckCalledOnOwningThread();
  if (type >= kCategoryViewTypeCount) return E_INVALIDARG;
  return aggregateViews_.DestroyView(type, tagValue);
}

// A type out of range or a filled slot is E_INVALIDARG; a valid type and tag with no matching view
// is E_FAIL, and the slot stays null.
HRESULT CCategoryMgr::GetAggregateCategoryView(ULONG type, ULONG tagValue, ICategoryView** view) {
  owner_.DCheckCalledOnOwningThread();
  if (type >= kCategoryViewTypeCount || !IsNullInitialisedOut(view)) return E_INVALIDARG;
  CCategoryView* found = aggregateViews_.FindView(type, tagValue);
  return found != nullptr ? HandOutView(found, view) : E_FAIL;
}

HRESULT CCategoryMgr::EnumAggregateCategoryView(IEnumCategoryView** enumerator) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(enumerator)) return E_INVALIDARG;
  return aggregateViews_.EnumViews(enumerator);
}

// Zero is the container's sign that it has no tag to give. It is still written to the caller's
// variable, along with E_FAIL.
HRESULT CCategoryMgr::AssignAggregateCategoryViewTagValue(ULONG* tagValue) {
  owner_.DCheckCalledOnOwningThread();
  if (tagValue == nullptr) return E_INVALIDARG;
  *tagValue = aggregateViews_.AssignTagValue();
  return *tagValue != 0 ? S_OK : E_FAIL;
}

HRESULT CCategoryMgr::SetAggregateScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) {
  owner_.DCheckCalledOnOwningThread();
  return aggregateViews_.SetScheduleStrategy(viewType, maxRunningTasks, stallSeconds);
}

HRESULT CCategoryMgr::GetAggregateScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) {
  owner_.DCheckCalledOnOwningThread();
  return aggregateViews_.GetScheduleStrategy(viewType, maxRunningTasks, stallSeconds);
}

// Null clears the current view. A foreign implementation of the interface is refused with
// E_NOINTERFACE before anything changes, since the manager keeps its own view class.
HRESULT CCategoryMgr::SetCurrentCategoryView(ICategoryView* view) {
  owner_.DCheckCalledOnOwningThread();
  CCategoryView* implementation = nullptr;
  if (view != nullptr) {
    implementation = CCategoryView::FromInterface(view);
    if (implementation == nullptr) return E_NOINTERFACE;
  }
  // Setting the view that is already current succeeds without an event.
  if (implementation == currentView_.Get()) return S_OK;
  currentView_ = implementation;
  managerFirer_.FireCurrentCategoryViewChanged(this);
  return S_OK;
}

// The slot is overwritten with null here, whatever it held, so the caller must not pass one that
// still owns a reference. Having no current view is S_FALSE, not a failure.
HRESULT CCategoryMgr::GetCurrentCategoryView(ICategoryView** view) {
  owner_.DCheckCalledOnOwningThread();
  if (view == nullptr) return E_INVALIDARG;
  *view = nullptr;
  return currentView_ ? HandOutView(currentView_.Get(), view) : S_FALSE;
}

// A view of a private category opens only as its category does.
HRESULT CCategoryMgr::GetCategoryViewFromId(ULONG id, ICategoryView** view) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(view)) return E_INVALIDARG;
  // Every view without a row carries the id all ones: it names none of them.
  if (id == kNoId) return E_FAIL;
  // Aggregate views are searched first and handed out without an access check, as they belong to
  // no single category.
  if (CCategoryView* found = aggregateViews_.FindViewById(id)) return HandOutView(found, view);
  CCategoryView* found = root_ ? FindViewInTree(*root_, id) : nullptr;
  if (found == nullptr) return E_FAIL;
  // The tree search returns just the view, so its category is looked up by id for the access
  // check. A refusal is E_ACCESSDENIED and leaves the slot null.
  const CCategory* category = FindCategoryById(found->CategoryId());
  if (category != nullptr && !CanOpen(*category)) return E_ACCESSDENIED;
  return HandOutView(found, view);
}

}  // namespace QzTessary
