#pragma once

// The engine calls a task's full object makes for its engine task. The
// default instance queues them on the engine worker; tests put their own in.
// Texts are UTF-8.
//
// Threads: owning thread only.

#include <cstdint>
#include <string>

namespace QzTessary {

class CTaskExtraEngine {
 public:
  // The instance that queues the calls to the engine worker.
  static CTaskExtraEngine& Queued();

  virtual void SetTaskExtInfo(int32_t engineTaskId, const std::string& text) = 0;
  virtual void SetTaskExtStat(int32_t engineTaskId, uint32_t fileIndex, const std::string& name,
                              const std::string& value) = 0;
  virtual void SetAccelerateCertification(int32_t engineTaskId, const std::string& text) = 0;
  virtual void SetDownloadStrategy(int32_t engineTaskId, uint32_t strategy) = 0;
  virtual void SetTaskStrategy(int32_t engineTaskId, uint32_t mask) = 0;
  virtual void SetTaskPriorityLevel(int32_t engineTaskId, uint32_t key, uint32_t level) = 0;

 protected:
  ~CTaskExtraEngine() = default;
};

}  // namespace QzTessary
