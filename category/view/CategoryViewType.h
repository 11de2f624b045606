#pragma once

// The five kinds of view; each has a fixed filter (CCategoryViewFilter).
// Constants, any thread.

#include <cstdint>

namespace QzTessary {

enum ECategoryViewType : uint32_t {
  CVT_Normal = 0,
  CVT_PreDownload = 1,
  CVT_Unfinished = 2,
  CVT_Finished = 3,
  CVT_RecycleBin = 4,
};

inline constexpr uint32_t kCategoryViewTypeCount = 5;

}  // namespace QzTessary
