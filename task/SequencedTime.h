#pragma once

// A time stamp of status changes and other task times: bits 24-63 hold whole
// seconds since 1970 (UTC), bits 0-23 a sequence that orders the stamps of one
// second; 0 means "no time". The task manager owns the one source that every
// task takes its stamps from.
//
// A source never goes backwards: when the clock goes back, stamps keep the
// seconds of the last one and go on counting its sequence, so views sorted by
// a stamp keep their order. When the 2^24 stamps of one second are used up the
// source moves on to the next second, so stamps stay strictly increasing.
//
// Threads: owning thread only (the task manager's).

#include <cstdint>

namespace QzTessary {

class SequencedTime {
 public:
  static constexpr unsigned kSequenceBits = 24;
  static constexpr uint64_t kSequenceMask = (uint64_t{1} << kSequenceBits) - 1;

  SequencedTime() = default;
  explicit SequencedTime(uint64_t stamp) : stamp_(stamp) {}

  // The next stamp at the current time of the installed clock.
  uint64_t Touch();
  // The next stamp at `seconds` since 1970.
  uint64_t SetSeconds(uint64_t seconds);

  uint64_t GetValue() const { return stamp_; }
  uint64_t GetSeconds() const { return SecondsOf(stamp_); }

  static constexpr uint64_t SecondsOf(uint64_t stamp) { return stamp >> kSequenceBits; }

 private:
  uint64_t stamp_ = 0;
};

}  // namespace QzTessary
