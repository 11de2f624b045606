#pragma once

// For each sort key of views (tessary/SortKey.h): the TaskBase column(s) the sort query fetches
// for each, and the task change bits that can move a task under it.
//
// Threads: constant data, any thread.

#include <cstdint>
#include <string_view>

#include "tessary/SortKey.h"

namespace QzTessary {

struct SortKeyInfo {
  // Empty for a key ordered from memory alone.
  std::u16string_view columns;
  uint32_t columnCount;
  uint32_t fieldMask;
};

// `key` below kSortKeyCount.
const SortKeyInfo& GetSortKeyInfo(uint32_t key);

}  // namespace QzTessary
