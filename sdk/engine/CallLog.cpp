/*
 * Counts calls per entry name and keeps the latest arguments; Record creates the map entry on
 * first use, while the readers only look up, so asking about an uncalled entry adds nothing.
 */
#include "sdk/engine/CallLog.h"

namespace brevix {

void CallLog::Record(const std::string& entry, std::string arguments) {
  tessary::platform::MutexLock guard(lock_);
  Calls& calls = calls_[entry];
  ++calls.count;
  calls.last = std::move(arguments);
}

int64_t CallLog::Count(const std::string& entry) const {
  tessary::platform::MutexLock guard(lock_);
  auto found = calls_.find(entry);
  return found == calls_.end() ? 0 : found->second.count;
}

std::optional<std::string> CallLog::Last(const std::string& entry) const {
  tessary::platform::MutexLock guard(lock_);
  auto found = calls_.find(entry);
  if (found == calls_.end()) return std::nullopt;
  return found->second.last;
}

}  // namespace brevix
