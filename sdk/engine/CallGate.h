#pragma once

// Holds one engine call inside the library until a test lets it go, so that
// the caller's queue can be observed while its worker is busy. Any thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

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
  std::mutex lock_;
  std::condition_variable changed_;
  bool armed_ = false;                 // guarded by lock_
  std::optional<std::string> entry_;   // guarded by lock_
  bool holding_ = false;               // guarded by lock_
};

}  // namespace brevix
