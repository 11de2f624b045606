#pragma once

// Holds one engine call inside the library until a test lets it go, so that
// the caller's queue can be observed while its worker is busy. Any thread.

#include <condition_variable>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/thread/Mutex.h"

namespace brevix {

class CallGate {
 public:
  // The next call of `entry` (any entry when nothing) is held.
  void Arm(std::optional<std::string> entry);
  // Called at the start of every entry; returns once the call may go on.
  void Pass(const std::string& entry);
  // True once a call is held; false after `timeoutMs` without one.
  bool WaitHeld(int64_t timeoutMs);
  void Release();

 private:
  tessary::platform::Mutex lock_;
  std::condition_variable changed_;
  bool armed_ TESSARY_GUARDED_BY(lock_) = false;
  std::optional<std::string> entry_ TESSARY_GUARDED_BY(lock_);
  bool holding_ TESSARY_GUARDED_BY(lock_) = false;
};

}  // namespace brevix
