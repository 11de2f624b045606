#pragma once

// The remover of a task's type, taking the task's status now; null for a
// type byte outside 1 to 5. Owning thread.

#include <memory>

#include "taskmgr/destroy/CDestroyTaskProcessor.h"

namespace QzTessary {

std::unique_ptr<CDestroyTaskProcessor> MakeDestroyTaskProcessor(CTaskBasic* task);

}  // namespace QzTessary
