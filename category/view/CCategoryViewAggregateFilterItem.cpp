#include "category/view/CCategoryViewAggregateFilterItem.h"

#include "category/CCategory.h"
#include "task/CTaskBasic.h"

namespace QzTessary {

bool CCategoryViewAggregateFilterItem::Accept(const CTaskBasic& task) const {
  const CTaskBasic* group = task.GetOwnerGroupTask();
  const CCategory* category = (group != nullptr ? group : &task)->GetOwnerCategory();
  return category == nullptr || !category->IsInPrivateSubtree();
}

void CCategoryViewAggregateFilterItem::AppendCondition(std::u16string& condition) const {
  // UNION (not UNION ALL) ends the walk on a ParentId cycle of a corrupt table.
  condition +=
      u"CategoryId NOT IN (WITH RECURSIVE _Private(Id) AS (SELECT CategoryId FROM $:Category$ WHERE UserName<>'' "
      u"UNION SELECT _Child.CategoryId FROM $:Category$ AS _Child, _Private WHERE _Child.ParentId=_Private.Id) "
      u"SELECT Id FROM _Private)";
}

}  // namespace QzTessary
