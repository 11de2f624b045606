/*
 * Rebuilds the category tree and its views from storage within one command. Two selects fetch the
 * rows, and once the view rows are known, a sort query per view is appended to the running
 * command. The result handlers restore the categories, then the views, then put each view's tasks
 * in order; completion orders the views that no query reached and reports the outcome. The entries
 * and their two indexes carry each restored view from its row to its sort result, and a generation
 * taken at construction lets a superseded load drop its results.
 */
#include "category/load/CCategoryMgrLoadInitiallyCommand.h"

#include <algorithm>
#include <utility>

#include "category/CCategoryMgr.h"
#include "category/load/CategoryRowOrder.h"
#include "category/sort/CCategoryViewSortTaskParameterEx.h"
#include "category/view/CCategoryView.h"
#include "category/view/CCategoryViewFilter.h"
#include "category/view/CategoryViewType.h"
#include "foundation/storage/StorageStatementParameter.h"
#include "platform/log/DiagnosticLog.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

using QzGlobal::CStorageValueVector;
using tessary::platform::ComPtr;

constexpr uint32_t kNoId = ~uint32_t{0};
constexpr size_t kAccountPasswordBytes = 16;

// Category columns of statement 153.
enum CategoryColumnIndex : size_t {
  // These are positions in the select's result and must follow its column list. Column 3 is not
  // read here.
  kCategoryId = 0,
  kParentId = 1,
  kNextId = 2,
  kName = 4,
  kDescription = 5,
  kDefaultPath = 6,
  kIconIndex = 7,
  kIconPath = 8,
  kUserName = 9,
  kPassword = 10,
  kAccountPassword = 11,
  kPasswordV2 = 12,
};
// CategoryView columns of statement 154.
enum ViewColumnIndex : size_t {
  // Columns 3 and 4 are not read here.
  kViewId = 0,
  kViewType = 1,
  kViewCategoryId = 2,
  kOrderData = 5,
  kSortProperty = 6,
  kTagValue = 7,
  kViewDescription = 8,
  kViewName = 9,
};

// Reverses the signed binding used when storing: -1 comes back as 0xFFFFFFFF, so an all ones id
// survives the round trip.
uint32_t IdAt(const CStorageValueVector& row, size_t column) { return static_cast<uint32_t>(row.GetInt32(column)); }

// NULL and empty text both load as an empty string.
std::u16string TextAt(const CStorageValueVector& row, size_t column) {
  const char16_t* text = row.GetString(column);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

std::vector<uint8_t> BytesAt(const CStorageValueVector& row, size_t column) {
  const QzGlobal::CStorageValue* value = row.Get(column);
  size_t size = 0;
  const uint8_t* bytes = value != nullptr ? value->GetBlob(&size) : nullptr;
  return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

// Asked before a number is read where NULL has a meaning of its own, as for the sort property and
// the tag value.
bool IsNullAt(const CStorageValueVector& row, size_t column) {
  const QzGlobal::CStorageValue* value = row.Get(column);
  return value == nullptr || value->GetType() == QzGlobal::CStorageValue::Null;
}

// A NULL SortProperty is none, as all ones is.
CCategoryViewSortProperty StoredSortProperty(const CStorageValueVector& row) {
  if (IsNullAt(row, kSortProperty)) return CCategoryViewSortProperty();
  return CCategoryViewSortProperty(static_cast<uint64_t>(row.GetInt64(kSortProperty)));
}

// OrderData: little-endian u64 task ids; a short last group gives the value
// of the bytes it has.
std::vector<ULONGLONG> DecodeOrderData(const std::vector<uint8_t>& bytes) {
  std::vector<ULONGLONG> ids;
  // Rounds up to count a short last group: 20 bytes give (20 + 7) / 8 = 3 ids.
  ids.reserve((bytes.size() + 7) / 8);
  for (size_t start = 0; start < bytes.size(); start += 8) {
    ULONGLONG id = 0;
    const size_t end = std::min(bytes.size(), start + 8);
    // The byte at offset n of its group lands at bit 8 * n, so 01 02 followed by zeros gives
    // 0x0201 = 513. The cast comes before the shift because shifts of up to 56 bits do not fit an
    // int.
    for (size_t at = start; at < end; ++at) id |= static_cast<ULONGLONG>(bytes[at]) << (8 * (at - start));
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

// The manager must not be null, as its generation is read at once. The callback may be null or
// lack the expected interface; the load then runs without reporting.
CCategoryMgrLoadInitiallyCommand::CCategoryMgrLoadInitiallyCommand(CCategoryMgr* manager, IUnknown* callback,
                                                                   ULONG cookie)
    : manager_(manager), generation_(manager->LoadGeneration()), cookie_(cookie) {
  if (callback != nullptr) ComPtr<IUnknown>(callback).QueryInterface(callback_);
}

// Categories come first because the view rows are restored by category id and need their
// categories in place.
void CCategoryMgrLoadInitiallyCommand::AppendStatements() {
  AppendStatementParameter(std::make_unique<QzGlobal::CStorageStatementParameter>(kSelectCategories));
  AppendStatementParameter(std::make_unique<QzGlobal::CStorageStatementParameter>(kSelectCategoryViews));
}

// Reports success without running a statement. A command finished this way must not be run as
// well, or the callback would get Complete twice.
void CCategoryMgrLoadInitiallyCommand::CompleteAtOnce() {
  if (callback_) callback_->Complete(Source(), S_OK, cookie_);
}

ICategoryMgr* CCategoryMgrLoadInitiallyCommand::Source() const { return static_cast<ICategoryMgr*>(manager_); }

// True once the manager's generation has moved on or the manager is no longer initialized; the
// tree is then not the one this load was started for.
bool CCategoryMgrLoadInitiallyCommand::IsStale() const {
  return manager_->LoadGeneration() != generation_ || !manager_->IsInitialized();
}

// The sort queries depend on the view rows, so they can be built only after that select has
// succeeded. If it fails, none are added.
DWORD CCategoryMgrLoadInitiallyCommand::AfterStatement(size_t position) {
  const QzGlobal::CStorageStatementParameter* parameter = GetStatementParameter(position);
  if (parameter != nullptr && parameter->GetStatementId() == kSelectCategoryViews && parameter->IsSucceeded()) {
    AppendSortQueries(*parameter);
  }
  return 0;
}

// Storage worker. A manual view's tasks are fetched in its type's default
// order, which places the tasks its stored order does not name.
void CCategoryMgrLoadInitiallyCommand::AppendSortQueries(const QzGlobal::CStorageStatementParameter& views) {
  for (size_t index = 0; index < views.GetResultRowCount(); ++index) {
    const CStorageValueVector& row = *views.GetResultRow(static_cast<int64_t>(index));
    const uint32_t type = IdAt(row, kViewType);
    // BuildViews skips the same types, so no query is made for a row that will not become a view.
    if (type >= kCategoryViewTypeCount) continue;
    CCategoryViewSortProperty property = StoredSortProperty(row);
    if (property.IsEmpty()) property.SetDefault(type);
    const std::u16string condition =
        CCategoryViewFilter::CreateForScope(type, IdAt(row, kViewCategoryId))->BuildCondition();
    auto query = CCategoryViewSortTaskParameterEx::Create(IdAt(row, kViewId), condition, property);
    // A sort key without a column yields no query; OnComplete orders that view in memory.
    if (query) AppendStatementParameter(std::move(query));
  }
}

// Sort results are recognised by their class and the two selects by statement number. The stale
// check comes first so that a late result never touches the manager's current tree.
BOOL CCategoryMgrLoadInitiallyCommand::OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) {
  if (IsStale()) return TRUE;
  if (dynamic_cast<CCategoryViewSortTaskParameterEx*>(parameter) != nullptr) return OrderViewFromRows(*parameter);
  if (parameter->GetStatementId() == kSelectCategories) BuildCategories(*parameter);
  if (parameter->GetStatementId() == kSelectCategoryViews) BuildViews(*parameter);
  return TRUE;
}

// Works in two passes: the links alone decide the building order, then each step's row index leads
// back to the full row. Links and result rows must therefore keep the same indexes.
void CCategoryMgrLoadInitiallyCommand::BuildCategories(const QzGlobal::CStorageStatementParameter& parameter) {
  std::vector<StoredCategoryLinks> links;
  links.reserve(parameter.GetResultRowCount());
  for (size_t index = 0; index < parameter.GetResultRowCount(); ++index) {
    const CStorageValueVector& row = *parameter.GetResultRow(static_cast<int64_t>(index));
    links.push_back({IdAt(row, kCategoryId), IdAt(row, kParentId), IdAt(row, kNextId)});
  }
  CategoryBuildOrder order = OrderCategoryRows(links);
  if (order.damaged) {
    // Loading goes on with what can be read; OnComplete turns this flag into the final result.
    damaged_ = true;
    tessary::platform::LogCause("the stored category links are damaged; the readable tree is loaded");
  }
  for (const CategoryBuildStep& step : order.steps) {
    const CStorageValueVector& row = *parameter.GetResultRow(static_cast<int64_t>(step.row));
    CCategory::StoredFields fields;
    // Read ahead of the other fields because it decides which views the category gets: with a user
    // name just type 0, otherwise the manager's configured types.
    fields.userName = TextAt(row, kUserName);
    const std::vector<uint32_t> viewTypes = fields.userName.empty() ? manager_->CategoryViewTypes()
                                                                    : std::vector<uint32_t>{0};
    ComPtr<CCategory> category;
    if (FAILED(manager_->RestoreCategory(step.parentId, links[step.row].id, viewTypes, category))) {
      tessary::platform::LogCause("a stored category could not be rebuilt");
      continue;
    }
    fields.name = TextAt(row, kName);
    fields.description = TextAt(row, kDescription);
    fields.defaultPath = TextAt(row, kDefaultPath);
    fields.iconIndex = static_cast<uint32_t>(row.GetInt32(kIconIndex));
    fields.iconPath = TextAt(row, kIconPath);
    fields.password = TextAt(row, kPassword);
    fields.accountPassword = BytesAt(row, kAccountPassword);
    // An upper limit, not a fixed size: 20 stored bytes are cut to 16, while 10 stay 10.
    if (fields.accountPassword.size() > kAccountPasswordBytes) fields.accountPassword.resize(kAccountPasswordBytes);
    fields.passwordV2 = BytesAt(row, kPasswordV2);
    category->RestoreStoredFields(std::move(fields));
    // A category that cannot be opened is restored all the same, but not announced.
    if (callback_ && manager_->CanOpen(*category)) callback_->CategoryLoaded(Source(), cookie_, category.Get());
  }
}

void CCategoryMgrLoadInitiallyCommand::BuildViews(const QzGlobal::CStorageStatementParameter& parameter) {
  for (size_t index = 0; index < parameter.GetResultRowCount(); ++index) {
    const CStorageValueVector& row = *parameter.GetResultRow(static_cast<int64_t>(index));
    const uint32_t type = IdAt(row, kViewType);
    if (type >= kCategoryViewTypeCount) continue;
    const uint32_t viewId = IdAt(row, kViewId);
    // Done before the restore, which can fail, so the id of a row that is then skipped still
    // counts towards the next id.
    manager_->UpdateNextCategoryViewId(viewId);
    const uint32_t tagValue = IsNullAt(row, kTagValue) ? kNoId : IdAt(row, kTagValue);
    ComPtr<CCategoryView> view;
    if (FAILED(manager_->RestoreView(IdAt(row, kViewCategoryId), type, tagValue, TextAt(row, kViewDescription),
                                     TextAt(row, kViewName), view))) {
      continue;
    }
    view->SetId(viewId);
    ViewEntry entry{view, StoredSortProperty(row), {}};
    // Only a view in manual order needs its OrderData; with a sort property set, the stored bytes
    // are not decoded.
    if (entry.sortProperty.IsEmpty()) {
      entry.taskIds = DecodeOrderData(BytesAt(row, kOrderData));
      manager_->StoredViewOrders().Add(view.Get(), entry.taskIds);
    }
    // A second row for the same view replaces what the first asked.
    auto [listed, added] = entryOfView_.emplace(view.Get(), entries_.size());
    // The index put into the map is the size before the push, which is exactly where a new entry
    // lands.
    if (added) {
      entries_.push_back(std::move(entry));
    } else {
      entries_[listed->second] = std::move(entry);
    }
    // If rows with ids 7 and 9 name the same view, both ids lead to one entry and the view ends up
    // with id 9. The query for 7 is then refused by the id check in OrderViewFromRows, and the one
    // for 9 orders the view.
    entryOfViewId_[viewId] = listed->second;
  }
}

// A query whose view was ordered already, or that no stored view carries
// (a second row gave the view another id), changes nothing; a failed one
// leaves the view to be ordered in memory at the end.
BOOL CCategoryMgrLoadInitiallyCommand::OrderViewFromRows(QzGlobal::CStorageStatementParameter& rows) {
  // The first view ordered needs the tasks the task manager parked.
  if (!manager_->AreCategoriesLoaded()) manager_->PlacePendingTasks();
  if (!rows.IsSucceeded()) return TRUE;
  const uint32_t viewId = static_cast<const CCategoryViewSortTaskParameterEx&>(rows).GetViewId();
  auto found = entryOfViewId_.find(viewId);
  if (found == entryOfViewId_.end()) return TRUE;
  ViewEntry& entry = entries_[found->second];
  if (entry.ordered || entry.view->Id() != viewId) return TRUE;
  // Keeps OnComplete from ordering and announcing the view a second time.
  entry.ordered = true;
  OrderView(entry, &rows);
  return TRUE;
}

// Sorts first, from the query's rows or in memory when `rows` is null, and then lays a manual
// order over the result. The other way round, the sort would undo the manual order.
void CCategoryMgrLoadInitiallyCommand::OrderView(const ViewEntry& entry, QzGlobal::CStorageStatementParameter* rows) {
  CCategoryView& view = *entry.view;
  const bool manual = entry.sortProperty.IsEmpty();
  CCategoryViewSortProperty property = entry.sortProperty;
  // A manual view has an empty property, so the sort beneath its order needs the type's default.
  if (manual) property.SetDefault(view.Type());
  if (rows != nullptr) {
    SortViewFromRows(rows->TakeResultRows(), view, property);
  } else {
    SortViewInMemory(view, property);
  }
  if (manual) view.RestoreManualOrder(entry.taskIds);
  const CCategory* owner = manager_->FindCategoryById(view.CategoryId());
  // A view for which no owning category is found, such as an aggregate view, is announced without
  // the check; any other depends on whether its category can be opened.
  if (callback_ && (owner == nullptr || manager_->CanOpen(*owner))) callback_->CategoryViewLoaded(Source(), cookie_, &view);
}

// A stale load leaves the manager alone but still calls Complete, so the caller is not left
// waiting.
void CCategoryMgrLoadInitiallyCommand::OnComplete(HRESULT result) {
  if (IsStale()) {
    if (callback_) callback_->Complete(Source(), KRN_E_OBJECT_DETACHED, cookie_);
    return;
  }
  manager_->FinishInitialLoad();
  // The views no query reached: sort keys without a column, or a failed run.
  for (const ViewEntry& entry : std::exchange(entries_, {})) {
    // The loop walks a list already taken out of entries_, so a callback made from OrderView
    // cannot change the vector under it.
    if (!entry.ordered) OrderView(entry, nullptr);
  }
  entryOfView_.clear();
  entryOfViewId_.clear();
  // A failed run keeps its own code; damage is reported only when the run itself succeeded.
  if (SUCCEEDED(result) && damaged_) result = kDamagedCategoryTree;
  // Comes last, after the announcements of the views ordered just above.
  if (callback_) callback_->Complete(Source(), result, cookie_);
}

}  // namespace QzTessary
