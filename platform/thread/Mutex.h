#pragma once

// A plain (non-recursive) lock whose contract the compiler checks: members
// marked TESSARY_GUARDED_BY(mutex) may be touched only inside a MutexLock on
// it. Any thread.

#include <mutex>

#include "platform/thread/ThreadSafetyAnnotations.h"

namespace tessary::platform {

class TESSARY_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() TESSARY_ACQUIRE() { mutex_.lock(); }
  bool TryLock() TESSARY_TRY_ACQUIRE(true) { return mutex_.try_lock(); }
  void Unlock() TESSARY_RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from construction to destruction, on the thread that makes it.
// Native() lends the underlying lock to a std::condition_variable wait, which
// lets go and takes it again before returning, so the lock is held again
// whenever the caller's code runs.
class TESSARY_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) TESSARY_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() TESSARY_RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Lets go early, before a call that must not run under the lock.
  void Unlock() TESSARY_RELEASE() { lock_.unlock(); }
  std::unique_lock<std::mutex>& Native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace tessary::platform
