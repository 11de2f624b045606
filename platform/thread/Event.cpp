/*
 * Supplies the state that WaitForAny tests with IsSignalled and takes with Consume, under the lock
 * all waitable objects share.
 */
#include "platform/thread/Event.h"

namespace tessary::platform {

Event::Event(EventReset reset, bool initiallySet) : reset_(reset), set_(initiallySet) {}

void Event::Set() {
  MutexLock lock(stateLock_);
  // Setting twice before a wait leaves nothing extra to consume.
  set_ = true;
  WakeWaiters();
}

void Event::Reset() {
  MutexLock lock(stateLock_);
  set_ = false;
}

bool Event::IsSignalled() const { return set_; }

void Event::Consume() {
  if (reset_ == EventReset::kAuto) {
    set_ = false;
  }
}

}  // namespace tessary::platform
