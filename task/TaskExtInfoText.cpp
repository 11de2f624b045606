/*
 * Builds a comma-separated text that starts with the task id and ends with the caller's own text,
 * whose keys take precedence over the ones added here.
 */
#include "task/TaskExtInfoText.h"

#include "task/TaskStatus.h"

namespace QzTessary {
namespace {

// The words of the stop reasons the engine is told about; null for the rest.
const char* StopReasonWord(uint32_t reason) {
  switch (reason) {
    case TSR_LowSpeed: return "lowspeed";
    case TSR_Forbidden: return "forbidden";
    case TSR_TaskLimit: return "tasklimit";
    default: return nullptr;
  }
}

}  // namespace

std::string ComposeTaskExtInfo(const TaskExtInfoParts& parts) {
  std::string text = "parentid=" + std::to_string(parts.taskId);
  if (parts.extInfo.find("taskorigin=") == std::string::npos) {
    text += ",taskorigin=";
    // With no origin and no background flag the key stays with an empty value: id 7 alone gives
    // "parentid=7,taskorigin=".
    if (!parts.origin.empty()) {
      text += parts.origin;
    } else if (parts.background) {
      text += "background";
    }
  }
  if (parts.withStopReason && parts.extInfo.find("stopreason=") == std::string::npos) {
    // A reason without a word adds no key at all.
    if (const char* word = StopReasonWord(parts.stopReason)) text += std::string(",stopreason=") + word;
  }
  if (!parts.extInfo.empty()) text += "," + parts.extInfo;
  return text;
}

}  // namespace QzTessary
