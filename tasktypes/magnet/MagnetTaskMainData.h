#pragma once

// The main record of a magnet task: the common fields, then the magnet link
// (stored in the TaskBase Url column).
//
// Threads: owning thread only.

#include <string>

#include "task/TaskMainData.h"

namespace QzTessary {

struct MagnetTaskMainData : TaskMainData {
  std::u16string MagnetUrl;
};

}  // namespace QzTessary
