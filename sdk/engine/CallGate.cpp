#include "sdk/engine/CallGate.h"

#include <chrono>

namespace brevix {

void CallGate::Arm(std::optional<std::string> entry) {
  std::lock_guard guard(lock_);
  armed_ = true;
  entry_ = std::move(entry);
}

void CallGate::Pass(const std::string& entry) {
  std::unique_lock guard(lock_);
  if (!armed_ || holding_ || (entry_ && *entry_ != entry)) return;
  holding_ = true;
  changed_.notify_all();
  changed_.wait(guard, [this] { return !armed_; });
  holding_ = false;
}

bool CallGate::WaitHeld(int64_t timeoutMs) {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [this] { return holding_; });
}

void CallGate::Release() {
  std::lock_guard guard(lock_);
  armed_ = false;
  entry_.reset();
  changed_.notify_all();
}

}  // namespace brevix
