#pragma once

// What a task's proxy table asks of the task that holds it. Owning thread only.

#include <cstdint>

// The engine task id of a task without an engine task.
inline constexpr int32_t kNoEngineTaskId = -12;

class CProxyMgrDriver {
 public:
  // The engine task id of the owning task, or kNoEngineTaskId.
  virtual int32_t GetEngineTaskId() = 0;

 protected:
  ~CProxyMgrDriver() = default;
};
