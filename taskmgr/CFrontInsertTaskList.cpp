/*
 * Adds tasks at the front of the list and puts left-over entries back there without reversing
 * them.
 */
#include "taskmgr/CFrontInsertTaskList.h"

namespace QzTessary {

int32_t CFrontInsertTaskList::InsertTask(CTaskCacheItem* task) {
  Entries().push_front({task, 0});
  // With a count of 3, the new front entry gets 2.
  Index().Set(task, PositionValue(0));
  return 0;
}

void CFrontInsertTaskList::OfferAgain(const std::vector<Entry>& leftOver) {
  for (auto entry = leftOver.rbegin(); entry != leftOver.rend(); ++entry) OfferAgainOne(*entry);
}

}  // namespace QzTessary
