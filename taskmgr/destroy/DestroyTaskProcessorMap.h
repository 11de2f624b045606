#pragma once

// The removers of one batch by task id: every walk goes in ascending id.

#include <cstdint>
#include <map>
#include <memory>

#include "taskmgr/destroy/CDestroyTaskProcessor.h"

namespace QzTessary {

using DestroyTaskProcessorMap = std::map<uint64_t, std::unique_ptr<CDestroyTaskProcessor>>;

}  // namespace QzTessary
