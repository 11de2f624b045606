#pragma once

// How two tasks compare under a sort property: key by key, each ascending
// or descending, from the tasks in memory or from the rows of the sort query
// (column 0 TaskId, then the key columns in key order). Every key is a
// strict weak ordering: progress is compared in steps of 0.0001, and a task
// without its main object comes before the loaded ones on the keys read
// from the main record (in both directions), so std::sort may use it.
//
// Threads: owning thread only (it reads live task objects).

#include <cstddef>
#include <cstdint>

#include "category/sort/CCategoryViewSortProperty.h"

namespace QzGlobal {
class CStorageValueVector;
}

namespace QzTessary {

class CTaskBasic;

class CSortTaskFunctor {
 public:
  struct CSortTaskVectorItem {
    CTaskBasic* task;
    // The task's row of the sort query, borrowed from its result; null for
    // an item built from memory.
    const QzGlobal::CStorageValueVector* row = nullptr;
  };

  explicit CSortTaskFunctor(const CCategoryViewSortProperty& property) : property_(property) {}

  // a goes before b.
  bool operator()(const CSortTaskVectorItem& a, const CSortTaskVectorItem& b) const { return Compare(a, b) < 0; }
  // Negative, 0 or positive.
  int Compare(const CSortTaskVectorItem& a, const CSortTaskVectorItem& b) const;

 private:
  // −1, 0, +1 for ascending order, or ±2 whatever the direction. Advances
  // `column` past the key's columns when both items carry rows.
  static int CompareOnKey(uint32_t key, const CSortTaskVectorItem& a, const CSortTaskVectorItem& b, size_t& column);

  const CCategoryViewSortProperty property_;
};

}  // namespace QzTessary
