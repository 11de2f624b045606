#pragma once

// The position arrays the Bt interfaces hand out: allocated with new[] and
// freed by the interface's own Free method.
//
// Threads: any.

#include <algorithm>
#include <vector>

#include "tessary/WinTypes.h"

namespace QzTessary {

// A new array of `positions` in `*out` and its length in `*count`; a null
// array and 0 when there are none.
template <class T>
void PositionsToOut(const std::vector<T>& positions, ULONG** out, ULONG* count) {
  *out = nullptr;
  *count = static_cast<ULONG>(positions.size());
  if (positions.empty()) return;
  *out = new ULONG[positions.size()];
  std::copy(positions.begin(), positions.end(), *out);
}

}  // namespace QzTessary
