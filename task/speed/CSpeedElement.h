#pragma once

// A speed meter over cumulative byte counts: the samples of the last 6000 ms
// give the speed. When no sample came for more than 6000 ms the meter starts
// over from the newest one, its base. All tick arithmetic wraps with the
// 32-bit tick count; "now" is GetTickCount of the installed clock.
//
// Owning thread only.

#include <cstdint>
#include <deque>

namespace QzTessary {

class CSpeedElement {
 public:
  static constexpr uint32_t kWindowMs = 6000;

  CSpeedElement() = default;

  // The base point: `bytes` at `tick` (now, when `tick` is 0). Samples and
  // speed stay.
  void SetBase(uint64_t bytes, uint32_t tick);
  // SetBase, and the meter forgets its samples and speed.
  void Reset(uint64_t bytes, uint32_t tick);
  // `bytes` is the cumulative count at `tick`.
  void AddSample(uint64_t bytes, uint32_t tick);
  // Bytes per second, also kept as the last computed speed.
  uint32_t GetSpeed();

 private:
  struct Sample {
    uint64_t bytes;
    uint32_t tick;
  };

  void RebaseOnNewest();

  // Owning thread.
  std::deque<Sample> samples_;  // oldest first
  uint32_t speed_ = 0;
  uint64_t baseBytes_ = 0;
  uint32_t baseTick_ = 0;
};

}  // namespace QzTessary
