#pragma once

// The order in which the stored category rows are rebuilt: parents before
// their children, siblings in the order of their NextId chain, so that
// appending each category to its parent gives the stored tree.
//
// Stored links can be damaged (a loop of parents, a loop or a gap in a
// sibling chain, two rows claiming one successor). Every walk is bounded by
// the number of rows: a row whose parents never reach the top goes to the
// top, siblings no chain head reaches follow the chains in ascending id
// order, and the result says the links were damaged. O(n) in the rows.
//
// Stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QzTessary {

struct StoredCategoryLinks {
  uint32_t id;
  uint32_t parentId;  // all ones: top level
  uint32_t nextId;    // all ones: last sibling
};

struct CategoryBuildStep {
  size_t row;         // index into the rows given
  uint32_t parentId;  // the parent to attach to (all ones: the root)
};

struct CategoryBuildOrder {
  std::vector<CategoryBuildStep> steps;
  bool damaged = false;
};

// Rows with the id all ones, and the second row of an id given twice, are
// left out (the second counts as damage).
CategoryBuildOrder OrderCategoryRows(const std::vector<StoredCategoryLinks>& rows);

}  // namespace QzTessary
