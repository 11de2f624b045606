#pragma once
// A critical section: recursive for the thread that holds it, as the
// structures that share it expect. Any thread. Meets BasicLockable, so
// std::lock_guard and std::scoped_lock work with it; critical_section_lock is
// the locker the compiler's lock analysis understands.

#include "platform/thread/CriticalSection.h"

namespace qz::win32::multithread {

class TESSARY_CAPABILITY("critical section") critical_section {
 public:
  critical_section() = default;
  critical_section(const critical_section&) = delete;
  critical_section& operator=(const critical_section&) = delete;
  virtual ~critical_section() = default;

  // The analysis sees this object as the lock, not the section inside it.
  void enter() TESSARY_ACQUIRE() TESSARY_NO_THREAD_SAFETY_ANALYSIS { section_.Enter(); }
  void leave() TESSARY_RELEASE() TESSARY_NO_THREAD_SAFETY_ANALYSIS { section_.Leave(); }

  void lock() TESSARY_ACQUIRE() { enter(); }
  void unlock() TESSARY_RELEASE() { leave(); }

 private:
  tessary::platform::CriticalSection section_;
};

// Holds a critical section from construction to destruction.
class TESSARY_SCOPED_CAPABILITY critical_section_lock {
 public:
  explicit critical_section_lock(critical_section& section) TESSARY_ACQUIRE(section) : section_(section) {
    section_.enter();
  }
  ~critical_section_lock() TESSARY_RELEASE() { section_.leave(); }
  critical_section_lock(const critical_section_lock&) = delete;
  critical_section_lock& operator=(const critical_section_lock&) = delete;

 private:
  critical_section& section_;
};

}  // namespace qz::win32::multithread
