#pragma once

// The five kinds of view (ICategory::CreateView, ICategoryMgr's aggregate
// views), each a fixed filter on a task's status and recycle state, and the
// tag value of a view that takes every task.
// Constants, any thread.

#include <cstdint>

namespace QzTessary {

enum ECategoryViewType : uint32_t {
  CVT_Normal = 0,       // every status but pre-downloading, not in the recycle bin
  CVT_PreDownload = 1,  // pre-downloading tasks
  CVT_Unfinished = 2,   // neither finished nor pre-downloading, not in the recycle bin
  CVT_Finished = 3,     // succeeded or seeding, not in the recycle bin
  CVT_RecycleBin = 4,   // every task in the recycle bin
};

// A view with another tag value holds only the tasks whose tag bits
// (ITaskBasic::SetTagValue) share a bit with it.
inline constexpr uint32_t kNoViewTag = ~uint32_t{0};

inline constexpr uint32_t kCategoryViewTypeCount = 5;

}  // namespace QzTessary
