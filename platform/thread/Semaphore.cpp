/*
 * Keeps a count from 0 to maximum_ that Release raises and each won wait lowers.
 */
#include "platform/thread/Semaphore.h"

#include <cassert>

namespace tessary::platform {

Semaphore::Semaphore(LONG initialCount, LONG maximumCount)
    : maximum_(maximumCount), count_(initialCount) {
  assert(maximumCount > 0 && initialCount >= 0 && initialCount <= maximumCount);
}

bool Semaphore::Release(LONG count, LONG* previous) {
  MutexLock lock(stateLock_);
  // Subtracting avoids overflow in count_ + count. With maximum 5 and count 3, releasing 3 fails
  // because 3 > 2.
  if (count <= 0 || count > maximum_ - count_) {
    return false;
  }
  if (previous != nullptr) {
    *previous = count_;
  }
  count_ += count;
  WakeWaiters();
  return true;
}

bool Semaphore::IsSignalled() const { return count_ > 0; }

void Semaphore::Consume() { --count_; }

}  // namespace tessary::platform
