#pragma once

// The records the engine hands out by pointer, kept until they come back
// through their free entry. Freeing is safe from any thread, also while
// another thread is inside an engine call.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/thread/Mutex.h"

namespace brevix {

// A handed-out record together with the storage its pointers point into.
struct HandedOutRecord {
  virtual ~HandedOutRecord() = default;
};

class RecordRegistry {
 public:
  // Keeps `holder`; `record` is the address the caller receives.
  void Add(const void* record, std::unique_ptr<HandedOutRecord> holder);
  // False, and counted as a bad free, for an address that is not live.
  bool Free(const void* record);
  int64_t Live() const;
  int64_t BadFrees() const;

 private:
  mutable tessary::platform::Mutex lock_;
  std::map<const void*, std::unique_ptr<HandedOutRecord>> live_ TESSARY_GUARDED_BY(lock_);
  int64_t badFrees_ TESSARY_GUARDED_BY(lock_) = 0;
};

}  // namespace brevix
