#pragma once

// The ext-info text a task hands its engine task: "parentid=" and the task
// id, the origin (",taskorigin=" with the Origin, or "background" for a
// background task without one) unless the caller's ext info names its own,
// an optional ",stopreason=" word, then "," and the caller's ext info.

#include <cstdint>
#include <string>

namespace QzTessary {

struct TaskExtInfoParts {
  uint64_t taskId = 0;
  // UTF-8.
  std::string origin;
  bool background = false;
  // The caller's text (ITaskExtra::SetTaskExtInfo), UTF-8.
  std::string extInfo;
  // Whether the stop reason goes in (only before an engine stop).
  bool withStopReason = false;
  uint32_t stopReason = 0;
};

std::string ComposeTaskExtInfo(const TaskExtInfoParts& parts);

}  // namespace QzTessary
