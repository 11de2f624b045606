/*
 * Lets a thread sleep on several objects through one condition variable on its own stack, listed
 * in each object's waiters_. A woken thread looks at all its objects again and either consumes one
 * or sleeps on. Looking, registering and changing state share stateLock_, so no signal is lost
 * between the look and the sleep.
 */
#include "platform/thread/WaitableObject.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/thread/LastError.h"

namespace tessary::platform {

// Wakes every listed wait even if only one can win; the others find nothing signalled and sleep
// again.
void WaitableObject::WakeWaiters() {
  for (std::condition_variable* waiter : waiters_) {
    waiter->notify_one();
  }
}

DWORD WaitableObject::Wait(DWORD timeoutMs) {
  WaitableObject* self = this;
  return WaitForAny(std::span(&self, 1), timeoutMs);
}

DWORD WaitForAny(std::span<WaitableObject* const> objects, DWORD timeoutMs) {
  if (objects.empty() || objects.size() > kMaximumWaitObjects ||
      std::ranges::find(objects, nullptr) != objects.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeoutMs != INFINITE) {
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  }

  MutexLock lock(WaitableObject::stateLock_);
  std::condition_variable wake;
  bool registered = false;
  auto unregister = [&]() TESSARY_REQUIRES(WaitableObject::stateLock_) {
    if (!registered) {
      return;
    }
    // Must run before each return after registering, since wake dies with the call. An object
    // passed twice has two entries, and each pass removes one.
    for (WaitableObject* object : objects) {
      auto& waiters = object->waiters_;
      waiters.erase(std::ranges::find(waiters, &wake));
    }
  };
  for (;;) {
    for (size_t index = 0; index < objects.size(); ++index) {
      if (objects[index]->IsSignalled()) {
        objects[index]->Consume();
        unregister();
        return WAIT_OBJECT_0 + static_cast<DWORD>(index);
      }
    }
    // Tested after the objects, so a signalled object wins even with a timeout of 0.
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
      unregister();
      return WAIT_TIMEOUT;
    }
    if (!registered) {
      for (WaitableObject* object : objects) {
        object->waiters_.push_back(&wake);
      }
      registered = true;
    }
    if (deadline) {
      wake.wait_until(lock.Native(), *deadline);
    } else {
      wake.wait(lock.Native());
    }
  }
}

}  // namespace tessary::platform
