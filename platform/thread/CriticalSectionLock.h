#pragma once

// Holds a critical section for the lifetime of this object (the thread that
// makes it).

#include "platform/thread/CriticalSection.h"

namespace tessary::platform {

class TESSARY_SCOPED_CAPABILITY CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& section) TESSARY_ACQUIRE(section) : section_(section) {
    section_.Enter();
  }
  ~CriticalSectionLock() TESSARY_RELEASE() { section_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace tessary::platform
