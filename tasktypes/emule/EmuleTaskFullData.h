#pragma once

// The full record of an Emule task: the common full record and the
// statistics reference URL (column TaskBase.StatisticsReferenceUrl).
//
// Threads: owning thread only, like the full object that holds it.

#include <string>

#include "task/TaskFullData.h"

namespace QzTessary {

struct EmuleTaskFullData : TaskFullData {
  std::u16string StatisticsReferenceUrl;
};

}  // namespace QzTessary
