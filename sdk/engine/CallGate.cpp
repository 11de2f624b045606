/*
 * Parks a caller inside Pass until another thread calls Release; WaitHeld lets that thread wait
 * until the caller is parked. Both waits share one condition variable, hence notify_all.
 */
#include "sdk/engine/CallGate.h"

#include <chrono>

namespace brevix {

void CallGate::Arm(std::optional<std::string> entry) {
  tessary::platform::MutexLock guard(lock_);
  armed_ = true;
  entry_ = std::move(entry);
}

void CallGate::Pass(const std::string& entry) {
  tessary::platform::MutexLock guard(lock_);
  // With no entry named, any call matches; while one is held, others pass through.
  if (!armed_ || holding_ || (entry_ && *entry_ != entry)) return;
  holding_ = true;
  changed_.notify_all();
  changed_.wait(guard.Native(), [this]() TESSARY_REQUIRES(lock_) { return !armed_; });
  holding_ = false;
}

bool CallGate::WaitHeld(int64_t timeoutMs) {
  tessary::platform::MutexLock guard(lock_);
  return changed_.wait_for(guard.Native(), std::chrono::milliseconds(timeoutMs),
                           [this]() TESSARY_REQUIRES(lock_) { return holding_; });
}

void CallGate::Release() {
  tessary::platform::MutexLock guard(lock_);
  armed_ = false;
  entry_.reset();
  changed_.notify_all();
}

}  // namespace brevix
