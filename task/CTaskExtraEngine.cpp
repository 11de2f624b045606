/*
 * Passes a task's engine settings straight on to the AQDL_ calls, one call per setting, converting
 * ids to unsigned and strings to C strings; it keeps no state and hands back no result.
 */
#include "task/CTaskExtraEngine.h"

#include "kernel/engine/EngineOperations.h"

namespace QzTessary {
namespace {

class QueuedTaskExtraEngine final : public CTaskExtraEngine {
 public:
  void SetTaskExtInfo(int32_t id, const std::string& text) override {
    AQDL_SetTaskExtInfo(static_cast<uint32_t>(id), text.c_str(), false);
  }
  void SetTaskExtStat(int32_t id, uint32_t fileIndex, const std::string& name, const std::string& value) override {
    AQDL_SetTaskExtStat(static_cast<uint32_t>(id), static_cast<int>(fileIndex), name.c_str(), value.c_str());
  }
  void SetAccelerateCertification(int32_t id, const std::string& text) override {
    AQDL_SetAccelerateCertification(static_cast<uint32_t>(id), text.c_str());
  }
  void SetDownloadStrategy(int32_t id, uint32_t strategy) override {
    AQDL_SetDownloadStrategy(static_cast<uint32_t>(id), strategy);
  }
  void SetTaskStrategy(int32_t id, uint32_t mask) override { AQDL_SetTaskStrategy(static_cast<uint32_t>(id), mask); }
  void SetTaskPriorityLevel(int32_t id, uint32_t key, uint32_t level) override {
    AQDL_SetTaskPriorityLevel(static_cast<uint32_t>(id), static_cast<int>(key), level);
  }
};

}  // namespace

CTaskExtraEngine& CTaskExtraEngine::Queued() {
  // Built on the first call and shared by every later one; having no members, it can serve all
  // tasks alike. Callers get a reference and must not delete it.
  static QueuedTaskExtraEngine engine;
  return engine;
}

}  // namespace QzTessary
