#pragma once

// A task list that puts new tasks at the front, so the newest comes first.
// Its index values count from the back, so a front insertion is constant
// time. Threads: owning thread only, like CTaskList.

#include "taskmgr/CTaskList.h"

namespace QzTessary {

class CFrontInsertTaskList : public CTaskList {
 public:
  using CTaskList::CTaskList;

  // Always 0.
  int32_t InsertTask(CTaskCacheItem* task) override;

 protected:
  uint32_t PositionValue(size_t index) const override {
    return static_cast<uint32_t>(GetCount() - 1 - index);
  }
  // Last to first, so they stand before the ordered entries in their old order.
  void OfferAgain(const std::vector<Entry>& leftOver) override;
};

}  // namespace QzTessary
