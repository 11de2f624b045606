#pragma once

// Objects a thread can wait for: events and semaphores. A wait returns when
// an object is signalled and consumes what it won (an auto-reset event is
// reset, a semaphore's count drops by one); a manual-reset event stays set.
//
// Threads: any thread may wait, set and release. All waitable objects share
// one short lock, held only to look at or change their state, so a wait for
// several objects sees them all at one instant. Destroy an object only when no
// thread waits for it.

#include <condition_variable>
#include <span>
#include <vector>

#include "platform/thread/Mutex.h"
#include "tessary/WinTypes.h"

namespace tessary::platform {

class WaitableObject;

// Waits until one of `objects` is signalled or `timeoutMs` passes (INFINITE:
// no limit; 0: just looks). When several are signalled the lowest index wins
// and only that object is consumed. Returns WAIT_OBJECT_0 + index or
// WAIT_TIMEOUT; WAIT_FAILED (last error ERROR_INVALID_PARAMETER) for an empty
// list, a null entry or more than kMaximumWaitObjects objects.
DWORD WaitForAny(std::span<WaitableObject* const> objects, DWORD timeoutMs);

inline constexpr size_t kMaximumWaitObjects = 64;

class WaitableObject {
 public:
  WaitableObject(const WaitableObject&) = delete;
  WaitableObject& operator=(const WaitableObject&) = delete;

  // WAIT_OBJECT_0 once signalled (and consumed), or WAIT_TIMEOUT.
  DWORD Wait(DWORD timeoutMs);

 protected:
  WaitableObject() = default;
  ~WaitableObject() = default;

  // The lock behind every waitable object's state.
  static inline Mutex stateLock_;
  virtual bool IsSignalled() const TESSARY_REQUIRES(stateLock_) = 0;
  virtual void Consume() TESSARY_REQUIRES(stateLock_) = 0;
  // After the object became signalled.
  void WakeWaiters() TESSARY_REQUIRES(stateLock_);

 private:
  friend DWORD WaitForAny(std::span<WaitableObject* const> objects, DWORD timeoutMs);

  // The threads waiting for this object, one entry per wait.
  std::vector<std::condition_variable*> waiters_ TESSARY_GUARDED_BY(stateLock_);
};

}  // namespace tessary::platform
