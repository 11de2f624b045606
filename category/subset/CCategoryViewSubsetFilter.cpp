/*
 * Searches the tasks of one view by text and keeps the matches as a list of task ids, each with
 * its task and view index where known. FilterAsync builds the search and posts it to the view as a
 * command; ReplaceItems fills items_ from a list of ids, and the getters read what is there.
 * items_ is kept in view order with matches outside the view last, an order that UnionSubset
 * depends on and also restores. Methods that touch items_ belong to the owning thread.
 */
#include "category/subset/CCategoryViewSubsetFilter.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "category/subset/CCategoryViewSubsetFilterCommand.h"
#include "category/view/CCategoryView.h"
#include "foundation/storage/StorageStatementParameter.h"
#include "platform/com/ComObject.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CEnumTask.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

namespace {

using QzGlobal::CStorageStatementParameter;
using tessary::platform::ComPtr;

constexpr int32_t kFindTaskByName = 199;
constexpr int32_t kFindTaskByBtDisplayName = 200;
constexpr uint32_t kNoCategoryId = ~uint32_t{0};
// The statements say ESCAPE '\'.
constexpr char16_t kLikeEscape = u'\\';

// The LIKE pattern of the names that contain `text`: its wildcard
// characters and the escape character match only themselves.
std::u16string ContainingPattern(const std::u16string& text) {
  // The text 50%_a becomes %50\%\_a% here, and an empty text becomes %%, which matches every name
  // that is not null.
  std::u16string pattern = u"%";
  for (char16_t unit : text) {
    if (unit == u'%' || unit == u'_' || unit == kLikeEscape) pattern += kLikeEscape;
    pattern += unit;
  }
  pattern += u'%';
  return pattern;
}

// Matches outside the view all carry kNoIndex, which has to compare greater than every real index
// for them to come last.
bool ByViewIndex(const CCategoryViewSubsetFilter::Item& left, const CCategoryViewSubsetFilter::Item& right) {
  return left.viewIndex < right.viewIndex;
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CCategoryViewSubsetFilter::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CCategoryViewSubsetFilter, ICategoryViewSubsetFilter>(),
      tessary::platform::ImplementationEntry<CCategoryViewSubsetFilter>(),
  };
  return kMap;
}

HRESULT CCategoryViewSubsetFilter::Create(CCategoryView* view, ULONG kind, const WCHAR* text,
                                          ICategoryViewSubsetFilter** subset) {
  // A null text is searched as an empty one, and whatever failure comes back is reported as plain
  // E_FAIL.
  HRESULT result = tessary::platform::ComObject<CCategoryViewSubsetFilter>::CreateInterface(
      IID_ICategoryViewSubsetFilter, reinterpret_cast<void**>(subset), view, kind,
      text != nullptr ? std::u16string(text) : std::u16string());
  return FAILED(result) ? E_FAIL : S_OK;
}

CCategoryViewSubsetFilter* CCategoryViewSubsetFilter::FromInterface(ICategoryViewSubsetFilter* subset) {
  // IID_NULL asks for the implementing object instead of an interface, which is what allows the
  // cast below. A null subset or a refused query gives null.
  void* implementation = nullptr;
  if (subset == nullptr || FAILED(subset->QueryInterface(IID_NULL, &implementation))) return nullptr;
  return static_cast<CCategoryViewSubsetFilter*>(implementation);
}

// The category is fixed here for the life of the subset, while the view's filter condition is read
// anew for each search.
CCategoryViewSubsetFilter::CCategoryViewSubsetFilter(CCategoryView* view, ULONG kind, std::u16string text)
    : view_(view), kind_(kind), text_(std::move(text)), categoryId_(view->CategoryId()) {}

std::unique_ptr<CStorageStatementParameter> CCategoryViewSubsetFilter::BuildSearch() const {
  // The flag tells the statement to pass over the category: for kNoCategoryId it is 1 and the
  // column value becomes -1, otherwise it is 0 and the column value is the category's id.
  const int32_t everyCategory = categoryId_ == kNoCategoryId ? 1 : 0;
  const int32_t categoryColumn = static_cast<int32_t>(categoryId_);
  std::unique_ptr<CStorageStatementParameter> search;
  if (kind_ == kSearchByName) {
    search = std::make_unique<CStorageStatementParameter>(kFindTaskByName);
    search->Values().SetInt32(0, everyCategory);
    search->Values().SetInt32(1, categoryColumn);
    search->Values().SetString(2, ContainingPattern(text_));
  } else if (kind_ == kSearchByBtDisplayName) {
    // This statement takes the pattern first and the category pair after it, unlike the one above,
    // so the value indexes cannot be shared.
    search = std::make_unique<CStorageStatementParameter>(kFindTaskByBtDisplayName);
    search->Values().SetString(0, ContainingPattern(text_));
    search->Values().SetInt32(1, everyCategory);
    search->Values().SetInt32(2, categoryColumn);
  } else {
    return nullptr;
  }
  search->SetTextParameter(1, view_->Filter().BuildCondition());
  return search;
}

void CCategoryViewSubsetFilter::ReplaceItems(const std::vector<ULONGLONG>& taskIds) {
  owningThread_.DCheckCalledOnOwningThread();
  items_.clear();
  items_.reserve(taskIds.size());
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  for (ULONGLONG taskId : taskIds) {
    // An id without a cached task still becomes an item, with a null task and kNoIndex, so it
    // counts in GetTaskCount.
    Item item{taskId, nullptr, kNoIndex};
    CTaskCacheItem* cached = taskMgr != nullptr ? taskMgr->GetTaskCache().FindTask(taskId) : nullptr;
    if (auto* task = dynamic_cast<CTaskBasic*>(cached)) {
      item.task = task;
      item.viewIndex = view_->FindTaskIndex(task);
    }
    items_.push_back(std::move(item));
  }
  // A stable sort leaves the matches outside the view, which all tie, in the order of taskIds. The
  // indexes are those of this moment; a later change of the view's order does not reach them here.
  std::stable_sort(items_.begin(), items_.end(), ByViewIndex);
}

HRESULT CCategoryViewSubsetFilter::GetView(ICategoryView** view) {
  owningThread_.DCheckCalledOnOwningThread();
  // The caller's pointer must be null on entry, so a reference it already holds is not overwritten
  // and lost.
  if (view == nullptr || *view != nullptr) return E_POINTER;
  *view = view_.Get();
  (*view)->AddRef();
  return S_OK;
}

// Only posts the search, so items_ still holds the earlier matches when this returns. A kind that
// BuildSearch does not know gives E_INVALIDARG and posts nothing.
HRESULT CCategoryViewSubsetFilter::FilterAsync(ICategoryViewSubsetFilterFilterCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  std::unique_ptr<CStorageStatementParameter> search = BuildSearch();
  if (!search) return E_INVALIDARG;
  return view_->PostCommand(
      std::make_unique<CCategoryViewSubsetFilterCommand>(this, std::move(search), callback, cookie));
}

HRESULT CCategoryViewSubsetFilter::GetTaskCount(ULONG* count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (count == nullptr) return E_POINTER;
  *count = static_cast<ULONG>(items_.size());
  return S_OK;
}

HRESULT CCategoryViewSubsetFilter::GetTaskViewIndex(ULONG position, ULONG* index) {
  owningThread_.DCheckCalledOnOwningThread();
  // Also turns away every position of an empty subset. A valid position may still yield kNoIndex,
  // for a match outside the view.
  if (position >= items_.size()) return E_INVALIDARG;
  if (index == nullptr) return E_POINTER;
  *index = items_[position].viewIndex;
  return S_OK;
}

HRESULT CCategoryViewSubsetFilter::EnumTask(ULONG level, IEnumTask** enumerator) {
  owningThread_.DCheckCalledOnOwningThread();
  if (enumerator == nullptr || *enumerator != nullptr) return E_POINTER;
  ComPtr<CEnumTask> collected;
  if (FAILED(CEnumTask::Create(collected))) return E_FAIL;
  for (const Item& item : items_) {
    // Items without a task or loaded below the level are left out, so the enumerator can hold
    // fewer tasks than GetTaskCount reports.
    if (item.task && item.task->GetLoadLevel() >= level) collected->AddItem(item.task->GetCacheUnknown());
  }
  return FAILED(collected->QueryInterface(IID_IEnumTask, reinterpret_cast<void**>(enumerator))) ? E_FAIL : S_OK;
}

HRESULT CCategoryViewSubsetFilter::UnionSubset(ICategoryViewSubsetFilter* other) {
  owningThread_.DCheckCalledOnOwningThread();
  CCategoryViewSubsetFilter* merged = FromInterface(other);
  // View indexes can be compared only within one view, so a subset of another view is refused.
  if (merged == nullptr || merged->view_.Get() != view_.Get()) return E_INVALIDARG;
  if (merged->items_.empty()) return S_FALSE;
  const std::vector<Item>& theirs = merged->items_;
  auto inView = [](const Item& item) { return item.viewIndex != kNoIndex; };
  // The binary search needs the items in view to come first: for indexes 2, 5, kNoIndex it stops
  // after the 5.
  const auto mineOutside = std::partition_point(items_.begin(), items_.end(), inView);
  const auto theirsOutside = std::partition_point(theirs.begin(), theirs.end(), inView);
  // In view order; one view index is one task, and on a tie this subset's
  // item stays.
  std::vector<Item> joined;
  joined.reserve(items_.size() + theirs.size());
  // Indexes 1, 4 here and 4, 7 there give 1, 4, 7. Both ranges must be sorted by view index
  // already.
  std::set_union(items_.begin(), mineOutside, theirs.begin(), theirsOutside, std::back_inserter(joined), ByViewIndex);
  // Matches outside the view share one index but are different tasks: each
  // task stays once.
  std::unordered_set<ULONGLONG> outside;
  for (auto item = mineOutside; item != items_.end(); ++item) {
    outside.insert(item->taskId);
    joined.push_back(*item);
  }
  for (auto item = theirsOutside; item != theirs.end(); ++item) {
    if (outside.insert(item->taskId).second) joined.push_back(*item);
  }
  // Replaced only at the end, since theirs is this very list when a subset is joined with itself.
  items_ = std::move(joined);
  return S_OK;
}

}  // namespace QzTessary
