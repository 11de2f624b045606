/*
 * Forwards each limit unchanged to the matching AQDL call, keeping the arbiter itself free of
 * engine calls.
 */
#include "kernel/speedlimit/SpeedLimitEngine.h"

#include "kernel/engine/EngineOperations.h"

namespace QzTessary {

namespace {

class AdapterSpeedLimitEngine final : public CSpeedLimitEngine {
 public:
  void SetDownloadSpeedLimit(uint32_t kilobytesPerSecond) override {
    AQDL_SetDownloadSpeedLimit(kilobytesPerSecond);
  }
  void SetUploadSpeedLimit(uint32_t kilobytesPerSecond) override {
    AQDL_SetUploadSpeedLimit(kilobytesPerSecond);
  }
};

}  // namespace

CSpeedLimitEngine& CSpeedLimitEngine::Adapter() {
  // Built on first use and kept until process exit, so references to it stay valid meanwhile.
  static AdapterSpeedLimitEngine adapter;
  return adapter;
}

}  // namespace QzTessary
