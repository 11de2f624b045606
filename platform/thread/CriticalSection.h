#pragma once

// A lock that the thread holding it may enter again; it is free once each
// Enter (or successful TryEnter) has been matched by a Leave on that thread.
// Leave only on the thread that entered.

#include <mutex>

namespace tessary::platform {

class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  // True when entered without waiting (free, or held by this thread already).
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace tessary::platform
