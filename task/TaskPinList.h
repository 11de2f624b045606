#pragma once

// The task cache's pinned lists: a main or full object records its place in
// its list, and the list's end means "not pinned". Positions stay valid while
// other entries come and go.
//
// Threads: owning thread only.

#include <list>

namespace QzTessary {

class CTaskBasic;

using TaskPinList = std::list<CTaskBasic*>;
using TaskPinPosition = TaskPinList::iterator;

}  // namespace QzTessary
