#include "task/SequencedTime.h"

#include <algorithm>

#include "platform/time/TimeFunctions.h"

namespace QzTessary {

uint64_t SequencedTime::Touch() {
  LONGLONG now = ::GetSystemTimeSeconds();
  return SetSeconds(now > 0 ? static_cast<uint64_t>(now) : 0);
}

uint64_t SequencedTime::SetSeconds(uint64_t seconds) {
  uint64_t last = GetSeconds();
  seconds = std::max(seconds, last);
  if (stamp_ != 0 && seconds == last) {
    // Past the last sequence of a second the next stamp opens the next second.
    ++stamp_;
  } else {
    stamp_ = seconds << kSequenceBits;
  }
  return stamp_;
}

}  // namespace QzTessary
