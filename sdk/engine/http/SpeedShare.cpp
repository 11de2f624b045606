/*
 * Splits the limit evenly, rounding down: 100 KB/s over 3 transfers gives 34133 bytes per second
 * each.
 */
#include "sdk/engine/http/SpeedShare.h"

#include <algorithm>

namespace brevix::http {

int64_t ShareOfDownloadLimit(uint32_t kilobytesPerSecond, size_t transfers) {
  if (kilobytesPerSecond == 0 || kilobytesPerSecond == UINT32_MAX || transfers == 0) return 0;
  // 64 bits, as 4194304 KB/s already overflows 32.
  const int64_t total = int64_t{kilobytesPerSecond} * 1024;
  // Never 0, which would lift the cap.
  return std::max<int64_t>(1, total / static_cast<int64_t>(transfers));
}

}  // namespace brevix::http
