#include "task/speed/CSpeedElement.h"

#include "platform/time/TimeFunctions.h"

namespace QzTessary {

namespace {

// Bytes per second from a byte and a millisecond difference, cut to 32 bits.
uint32_t Rate(uint64_t bytes, uint32_t milliseconds) {
  return static_cast<uint32_t>(bytes * 1000 / milliseconds);
}

}  // namespace

void CSpeedElement::SetBase(uint64_t bytes, uint32_t tick) {
  baseBytes_ = bytes;
  baseTick_ = tick != 0 ? tick : GetTickCount();
}

void CSpeedElement::Reset(uint64_t bytes, uint32_t tick) {
  SetBase(bytes, tick);
  speed_ = 0;
  samples_.clear();
}

void CSpeedElement::RebaseOnNewest() {
  Sample newest = samples_.back();
  SetBase(newest.bytes, newest.tick);
  samples_.clear();
}

void CSpeedElement::AddSample(uint64_t bytes, uint32_t tick) {
  if (!samples_.empty()) {
    if (tick - samples_.back().tick > kWindowMs) {
      RebaseOnNewest();
    } else {
      while (tick - samples_.front().tick > kWindowMs) samples_.pop_front();
    }
  }
  samples_.push_back({bytes, tick});
}

uint32_t CSpeedElement::GetSpeed() {
  if (!samples_.empty() && GetTickCount() - samples_.back().tick > kWindowMs) {
    RebaseOnNewest();
    speed_ = 0;
  }
  if (samples_.size() >= 2) {
    const Sample& oldest = samples_.front();
    const Sample& newest = samples_.back();
    speed_ = newest.tick == oldest.tick || newest.bytes < oldest.bytes
                 ? 0
                 : Rate(newest.bytes - oldest.bytes, newest.tick - oldest.tick);
  } else if (samples_.size() == 1) {
    const Sample& sample = samples_.front();
    if (sample.bytes < baseBytes_) {
      speed_ = 0;
    } else {
      uint64_t bytes = sample.bytes - baseBytes_;
      // "After the base" by the signed difference, so that a wrap of the
      // tick between base and sample still counts as later.
      bool after = static_cast<int32_t>(sample.tick - baseTick_) > 0;
      speed_ = after ? Rate(bytes, sample.tick - baseTick_) : static_cast<uint32_t>(bytes);
    }
  } else {
    speed_ = 0;
  }
  return speed_;
}

}  // namespace QzTessary
