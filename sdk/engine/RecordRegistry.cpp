/*
 * Owns handed-out records in a map keyed by address; one lock guards the map and the count of bad
 * frees.
 */
#include "sdk/engine/RecordRegistry.h"

namespace brevix {

void RecordRegistry::Add(const void* record, std::unique_ptr<HandedOutRecord> holder) {
  tessary::platform::MutexLock guard(lock_);
  live_[record] = std::move(holder);
}

bool RecordRegistry::Free(const void* record) {
  // Declared before the guard, so it is destroyed after it: the record's destructor runs with the
  // lock already released.
  std::unique_ptr<HandedOutRecord> holder;
  tessary::platform::MutexLock guard(lock_);
  auto found = live_.find(record);
  if (found == live_.end()) {
    ++badFrees_;
    return false;
  }
  holder = std::move(found->second);
  live_.erase(found);
  return true;
}

int64_t RecordRegistry::Live() const {
  tessary::platform::MutexLock guard(lock_);
  return static_cast<int64_t>(live_.size());
}

int64_t RecordRegistry::BadFrees() const {
  tessary::platform::MutexLock guard(lock_);
  return badFrees_;
}

}  // namespace brevix
