#pragma once

// A lock that the thread holding it may enter again; it is free once each
// Enter (or successful TryEnter) has been matched by a Leave on that thread.
// Leave only on the thread that entered. The compiler's lock analysis does not
// model re-entry: code it checks enters once per scope.

#include <mutex>

#include "platform/thread/ThreadSafetyAnnotations.h"

namespace tessary::platform {

class TESSARY_CAPABILITY("critical section") CriticalSection {
 public:
  void Enter() TESSARY_ACQUIRE() { mutex_.lock(); }
  // True when entered without waiting (free, or held by this thread already).
  bool TryEnter() TESSARY_TRY_ACQUIRE(true) { return mutex_.try_lock(); }
  void Leave() TESSARY_RELEASE() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace tessary::platform
