#pragma once

// Where the speed-limit arbiter sends the engine's global limits, in
// kilobytes per second (all ones: no limit). The arbiter sends the download
// limit first. Owning thread only.

#include <cstdint>

namespace QzTessary {

class CSpeedLimitEngine {
 public:
  virtual void SetDownloadSpeedLimit(uint32_t kilobytesPerSecond) = 0;
  virtual void SetUploadSpeedLimit(uint32_t kilobytesPerSecond) = 0;

  // The engine adapter's two operations.
  static CSpeedLimitEngine& Adapter();

 protected:
  ~CSpeedLimitEngine() = default;
};

}  // namespace QzTessary
