#pragma once

// The download speed of a task main object's status detail, 0 while the
// task has none (or the detail cannot answer). The per-type handlers of
// engine answers read it right after writing the detail's live values.
//
// `TaskMain` gives its status detail, or null before one is made, through
// `GetStatusDetailObject()`; the detail answers `GetDownloadSpeed(ULONG*)`
// as ITaskStatusDetail does. No reference is taken: the main object holds
// its detail for as long as the call runs.
//
// Threads: the owning thread, like the task objects.

#include <cstdint>

#include "tessary/WinTypes.h"

namespace QzTessary {

template <class TaskMain>
uint32_t GetTaskDownloadSpeed(const TaskMain& task) {
  auto* detail = task.GetStatusDetailObject();
  if (detail == nullptr) return 0;
  ULONG speed = 0;
  return SUCCEEDED(detail->GetDownloadSpeed(&speed)) ? speed : 0;
}

}  // namespace QzTessary
