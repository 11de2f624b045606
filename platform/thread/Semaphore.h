#pragma once

// A counting semaphore with a maximum: signalled while its count is above 0;
// each wait it wins takes one count.
//
// Threads: any thread (see WaitableObject).

#include "platform/thread/WaitableObject.h"

namespace tessary::platform {

class Semaphore final : public WaitableObject {
 public:
  // Requires 0 <= initialCount <= maximumCount and maximumCount > 0.
  Semaphore(LONG initialCount, LONG maximumCount);

  // Adds `count` (> 0). False, with the count unchanged, when `count` is not
  // positive or the count would pass the maximum. `previous`, when given,
  // receives the count before a successful release.
  bool Release(LONG count = 1, LONG* previous = nullptr);

 private:
  bool IsSignalled() const override TESSARY_REQUIRES(stateLock_);
  void Consume() override TESSARY_REQUIRES(stateLock_);

  // Immutable after construction.
  const LONG maximum_;
  LONG count_ TESSARY_GUARDED_BY(stateLock_);
};

}  // namespace tessary::platform
