#pragma once
// A critical section: recursive for the thread that holds it, as the
// structures that share it expect. Any thread. Meets BasicLockable, so
// std::lock_guard and std::scoped_lock work with it.

#include "platform/thread/CriticalSection.h"

namespace qz::win32::multithread {

class critical_section {
 public:
  critical_section() = default;
  critical_section(const critical_section&) = delete;
  critical_section& operator=(const critical_section&) = delete;
  virtual ~critical_section() = default;

  void enter() { section_.Enter(); }
  void leave() { section_.Leave(); }

  void lock() { enter(); }
  void unlock() { leave(); }

 private:
  tessary::platform::CriticalSection section_;
};

}  // namespace qz::win32::multithread
