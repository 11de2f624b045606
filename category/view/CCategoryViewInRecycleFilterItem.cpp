/*
 * Tests a task's recycle state against a two-bit mask, in memory and as SQL over
 * RemovingToRecycleTime.
 */
#include "category/view/CCategoryViewInRecycleFilterItem.h"

#include "task/CTaskBasic.h"

namespace QzTessary {

bool CCategoryViewInRecycleFilterItem::Accept(const CTaskBasic& task) const {
  // Must come before the background test: mask 0 accepts background tasks too.
  if (mask_ == 0) return true;
  if ((task.GetFlags() & CTaskBasic::kBackground) != 0) return false;
  return (mask_ & (task.IsInRecycleBin() ? kInRecycle : kNotInRecycle)) != 0;
}

void CCategoryViewInRecycleFilterItem::AppendCondition(std::u16string& condition) const {
  if ((mask_ & kInRecycle) != 0) condition += u"RemovingToRecycleTime<>0 AND RemovingToRecycleTime<>$MOCK_VALUE$";
  // With mask 3 the AND pair needs no parentheses, since AND binds tighter than OR.
  if ((mask_ & kInRecycle) != 0 && (mask_ & kNotInRecycle) != 0) condition += u" OR ";
  if ((mask_ & kNotInRecycle) != 0) condition += u"RemovingToRecycleTime=0";
}

}  // namespace QzTessary
