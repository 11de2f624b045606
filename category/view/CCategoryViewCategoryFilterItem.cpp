/*
 * Ties a task to one category, in memory by its owner's id and in SQL by comparing CategoryId; a
 * task without an owner counts as kNoCategoryId.
 */
#include "category/view/CCategoryViewCategoryFilterItem.h"

#include <string>

#include "category/CCategory.h"
#include "task/CTaskBasic.h"

namespace QzTessary {

bool CCategoryViewCategoryFilterItem::Accept(const CTaskBasic& task) const {
  const CCategory* category = task.GetOwnerCategory();
  return (category != nullptr ? category->Id() : kNoCategoryId) == categoryId_;
}

void CCategoryViewCategoryFilterItem::AppendCondition(std::u16string& condition) const {
  condition += u"CategoryId=";
  for (char digit : std::to_string(categoryId_)) condition += static_cast<char16_t>(digit);
}

}  // namespace QzTessary
