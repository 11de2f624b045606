#pragma once

// Holds a critical section for the lifetime of this object (the thread that
// makes it).

#include "platform/thread/CriticalSection.h"

namespace tessary::platform {

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~CriticalSectionLock() { section_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace tessary::platform
