#pragma once

// How two tasks compare under a sort property: key by key, each ascending
// or descending, from the tasks in memory or from the rows of the sort query
// (column 0 TaskId, then the key columns in key order). Every key is a
// strict weak ordering: progress is compared in steps of 0.0001, and a task
// without its main object comes before the loaded ones on the keys read
// from the main record (in both directions), so std::sort may use it.
//
// Threads: owning thread only (it reads live task objects).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "category/sort/CCategoryViewSortProperty.h"

namespace QzGlobal {
class CStorageValueVector;
}

namespace QzTessary {

class CTaskBasic;

class CSortTaskFunctor {
 public:
  // A task's value under one key when it is a plain value of the task
  // alone: a number compared unsigned (signed values with the sign bit
  // flipped) or a text in name order. None where the comparison needs both
  // tasks (a missing main object, an undetermined size, the file type).
  struct CSortTaskKeyValue {
    enum Kind : uint8_t { kNone, kNumber, kText };
    Kind kind = kNone;
    uint64_t number = 0;
    std::u16string_view text;
    // The text's name key, when made before a large sort.
    std::span<const uint64_t> textKey;
  };

  struct CSortTaskVectorItem {
    CTaskBasic* task;
    // The task's row of the sort query, borrowed from its result; null for
    // an item built from memory.
    const QzGlobal::CStorageValueVector* row = nullptr;
    // One value per key of the property, attached by AttachKeyValues; null
    // when the values are read on each comparison.
    const CSortTaskKeyValue* keys = nullptr;
  };

  // The key values of many items, worked out once before a large sort so
  // comparisons read plain values instead of tasks, rows and name initials.
  struct CPreparedKeys {
    std::vector<CSortTaskKeyValue> values;
    std::vector<uint64_t> textKeys;
    // Where each text value's name key starts in textKeys.
    std::vector<size_t> textStarts;
  };

  // Makes room in `prepared` for the values of `items`.
  void ReserveKeyValues(std::span<const CSortTaskVectorItem> items, CPreparedKeys& prepared) const;
  // Works out the key values of `items`, after those of the items given
  // before (in pieces, so a large sort can stop between them). The items
  // either all carry rows or none does.
  void PrepareKeyValues(std::span<const CSortTaskVectorItem> items, CPreparedKeys& prepared) const;
  // Points every prepared item at its values; `items` are all the items
  // prepared, in the same order. `prepared` must then outlive the sort
  // unchanged.
  void AttachKeyValues(std::span<CSortTaskVectorItem> items, CPreparedKeys& prepared) const;

  explicit CSortTaskFunctor(const CCategoryViewSortProperty& property);

  // a goes before b.
  bool operator()(const CSortTaskVectorItem& a, const CSortTaskVectorItem& b) const { return Compare(a, b) < 0; }
  // Negative, 0 or positive.
  int Compare(const CSortTaskVectorItem& a, const CSortTaskVectorItem& b) const;

 private:
  // One key of the property, worked out once: comparisons run millions of
  // times in a large sort.
  struct KeyPlan {
    uint32_t key = 0;
    // The key's first column in a row of the sort query, and how many it has.
    size_t column = 0;
    uint32_t columnCount = 0;
    bool descending = false;
  };

  static CSortTaskKeyValue KeyValueOf(uint32_t key, const CSortTaskVectorItem& item, bool fromRows, size_t column);
  // −1, 0, +1 for ascending order, or ±2 whatever the direction; `column`
  // is the key's first column when `fromRows`.
  static int CompareOnKey(uint32_t key, const CSortTaskVectorItem& a, const CSortTaskVectorItem& b, bool fromRows,
                          size_t column);

  std::array<KeyPlan, CCategoryViewSortProperty::kMaxKeys> plans_{};
  // The keys before the end of the property.
  uint32_t keyCount_ = 0;
};

}  // namespace QzTessary
