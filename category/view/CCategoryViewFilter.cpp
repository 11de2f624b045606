/*
 * Turns a view type and a scope into a list of conditions that are joined by AND. The type picks
 * its masks from a constant table, and the scope item is added last, so a task refused by recycle
 * state or status never reaches the category test. Accept and BuildCondition walk the same list,
 * which keeps the in-memory answer and the SQL text in step.
 */
#include "category/view/CCategoryViewFilter.h"

#include <algorithm>

#include "category/view/CCategoryViewAggregateFilterItem.h"
#include "category/view/CCategoryViewCategoryFilterItem.h"
#include "category/view/CCategoryViewInRecycleFilterItem.h"
#include "category/view/CCategoryViewTaskStatusFilterItem.h"
#include "category/view/CategoryViewType.h"

namespace QzTessary {

namespace {

// The status masks of types 2 and 3 share no bit: 0x2FA | 0x500 = 0x7FA, which is type 0's 0x7FB
// without bit 0.
struct TypeItems {
  uint32_t recycleMask;
  uint32_t statusMask;  // 0: no status item
};

// Indexed by view type.
constexpr TypeItems kTypeItems[kCategoryViewTypeCount] = {
    {CCategoryViewInRecycleFilterItem::kNotInRecycle, 0x7FB},  // any status but pre-downloading
    {CCategoryViewInRecycleFilterItem::kNotInRecycle, 0x004},  // pre-downloading
    {CCategoryViewInRecycleFilterItem::kNotInRecycle, 0x2FA},  // standby to failed, not finished
    {CCategoryViewInRecycleFilterItem::kNotInRecycle, 0x500},  // succeeded or seeding
    {CCategoryViewInRecycleFilterItem::kInRecycle, 0},
};

}  // namespace

std::unique_ptr<CCategoryViewFilter> CCategoryViewFilter::Create(uint32_t type) {
  auto filter = std::make_unique<CCategoryViewFilter>();
  // Guards the table index below; the empty filter accepts every task.
  if (type >= kCategoryViewTypeCount) return filter;
  filter->AddItem(std::make_unique<CCategoryViewInRecycleFilterItem>(kTypeItems[type].recycleMask));
  if (kTypeItems[type].statusMask != 0) {
    filter->AddItem(std::make_unique<CCategoryViewTaskStatusFilterItem>(kTypeItems[type].statusMask));
  }
  return filter;
}

std::unique_ptr<CCategoryViewFilter> CCategoryViewFilter::CreateForScope(uint32_t type, uint32_t categoryId) {
  auto filter = Create(type);
  if (categoryId == ~uint32_t{0}) {
    filter->AddItem(std::make_unique<CCategoryViewAggregateFilterItem>());
  } else {
    filter->AddItem(std::make_unique<CCategoryViewCategoryFilterItem>(categoryId));
  }
  return filter;
}

bool CCategoryViewFilter::Accept(const CTaskBasic& task) const {
  return std::all_of(items_.begin(), items_.end(), [&](const auto& item) { return item->Accept(task); });
}

std::u16string CCategoryViewFilter::BuildCondition() const {
  std::u16string condition;
  for (const auto& item : items_) {
    std::u16string part;
    item->AppendCondition(part);
    if (part.empty()) continue;
    if (!condition.empty()) condition += u" AND ";
    // The parentheses keep an OR inside one item from mixing with the joining AND. Type 4 in
    // category 7 gives "(RemovingToRecycleTime<>0 AND RemovingToRecycleTime<>$MOCK_VALUE$) AND
    // (CategoryId=7)".
    condition += u"(" + part + u")";
  }
  return condition.empty() ? u"1" : condition;
}

}  // namespace QzTessary
