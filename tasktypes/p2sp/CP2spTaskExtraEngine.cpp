/*
 * Forwards two per-task settings to the engine's operations, through one stateless instance that
 * is made on the first call of Queued() and shared by every caller after that.
 */
#include "tasktypes/p2sp/CP2spTaskExtraEngine.h"

#include "kernel/engine/EngineOperations.h"

namespace QzTessary {
namespace {

class QueuedP2spTaskExtraEngine final : public CP2spTaskExtraEngine {
 public:
  void SetTaskStrategy(int32_t id, uint32_t mask) override { AQDL_SetTaskStrategy(static_cast<uint32_t>(id), mask); }
  void SetOriginConnectCount(int32_t id, uint32_t count) override {
    AQDL_SetOriginConnectCount(static_cast<uint32_t>(id), count);
  }
};

}  // namespace

CP2spTaskExtraEngine& CP2spTaskExtraEngine::Queued() {
  static QueuedP2spTaskExtraEngine engine;
  return engine;
}

}  // namespace QzTessary
