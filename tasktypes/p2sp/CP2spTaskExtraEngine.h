#pragma once

// The engine calls a P2sp task's full object makes for its engine task. The
// default instance queues them on the engine worker; tests put their own in.
//
// Threads: owning thread only.

#include <cstdint>

namespace QzTessary {

class CP2spTaskExtraEngine {
 public:
  // The instance that queues the calls to the engine worker.
  static CP2spTaskExtraEngine& Queued();

  virtual void SetTaskStrategy(int32_t engineTaskId, uint32_t mask) = 0;
  virtual void SetOriginConnectCount(int32_t engineTaskId, uint32_t count) = 0;

 protected:
  ~CP2spTaskExtraEngine() = default;
};

}  // namespace QzTessary
