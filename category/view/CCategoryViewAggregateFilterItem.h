#pragma once

// The scope of a view that spans categories (the manager's views and the
// root's): every task except those of a private category, that is a
// category with a user name or one below it, reached through the group task
// for a sub-task.
//
// The SQL names the private categories and excludes them, rather than
// listing the public ones: a row whose CategoryId names no category (its
// category was destroyed, or its row was lost) has no owner in memory and is
// accepted there, so it must pass here too.
//
// Owning thread only.

#include "category/view/CCategoryViewFilterItem.h"

namespace QzTessary {

class CCategoryViewAggregateFilterItem final : public CCategoryViewFilterItem {
 public:
  bool Accept(const CTaskBasic& task) const override;
  void AppendCondition(std::u16string& condition) const override;
};

}  // namespace QzTessary
