#pragma once

// The filter of a view: an ordered list of owned items, each of which must
// accept a task. The items of a view type come from Create; the view adds
// its scope item (its category, or every public category).
//
// The two filter classes of the type table (normal, and the other types)
// have no behaviour of their own, so this one class serves both.
//
// Threads: owning thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "category/view/CCategoryViewFilterItem.h"

namespace QzTessary {

class CTaskBasic;

class CCategoryViewFilter {
 public:
  // The items of view type `type`; no items (every task) for a type above 4.
  static std::unique_ptr<CCategoryViewFilter> Create(uint32_t type);
  // The items of `type` and the scope of a view of category `categoryId`
  // (all ones: of the manager, every public category). Stateless objects:
  // the start-up load builds them on the storage worker too.
  static std::unique_ptr<CCategoryViewFilter> CreateForScope(uint32_t type, uint32_t categoryId);

  void AddItem(std::unique_ptr<CCategoryViewFilterItem> item) { items_.push_back(std::move(item)); }
  // Every item accepts the task; stops at the first that refuses.
  bool Accept(const CTaskBasic& task) const;
  // The WHERE condition of the whole filter: each non-empty item condition
  // in parentheses, joined with " AND "; "1" when there is none.
  std::u16string BuildCondition() const;

 private:
  std::vector<std::unique_ptr<CCategoryViewFilterItem>> items_;
};

}  // namespace QzTessary
