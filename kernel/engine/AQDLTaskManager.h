#pragma once

// The map from the adapter's task ids to the engine's task handles. A create
// operation takes an id at once, on the posting thread; the handle is stored
// when the engine has created the task on the worker. Ids start at 1 and are
// never given twice in a process. Handle 0 means "no engine task (yet)".
//
// Threads: every operation from any thread; each runs inside the map's lock.

#include <cstdint>
#include <map>

#include "platform/thread/CriticalSection.h"

namespace QzTessary {

class AQDLTaskManager {
 public:
  static AQDLTaskManager& Instance();

  uint32_t NewId();
  // Only when the id is present and has no handle yet.
  void SetHandle(uint32_t id, uint32_t handle);
  // 0 for an unknown id.
  uint32_t GetHandle(uint32_t id);
  void Remove(uint32_t id);

 private:
  AQDLTaskManager() = default;

  tessary::platform::CriticalSection lock_;
  uint32_t lastId_ TESSARY_GUARDED_BY(lock_) = 0;
  std::map<uint32_t, uint32_t> handles_ TESSARY_GUARDED_BY(lock_);
};

}  // namespace QzTessary
