/*
 * Ties adapter task ids to engine handles in one locked map, which an id enters through NewId and
 * leaves through Remove.
 */
#include "kernel/engine/AQDLTaskManager.h"

#include "platform/thread/CriticalSectionLock.h"

namespace QzTessary {

using tessary::platform::CriticalSectionLock;

AQDLTaskManager& AQDLTaskManager::Instance() {
  // Made once, race-free, on first use; it lives as long as the process.
  static AQDLTaskManager* instance = new AQDLTaskManager();
  return *instance;
}

uint32_t AQDLTaskManager::NewId() {
  CriticalSectionLock guard(lock_);
  uint32_t id = ++lastId_;
  // The entry has to exist before the create runs on the worker, because SetHandle fills in only
  // ids it finds here and drops the handle otherwise.
  handles_[id] = 0;
  return id;
}

void AQDLTaskManager::SetHandle(uint32_t id, uint32_t handle) {
  CriticalSectionLock guard(lock_);
  auto found = handles_.find(id);
  if (found != handles_.end() && found->second == 0) found->second = handle;
}

uint32_t AQDLTaskManager::GetHandle(uint32_t id) {
  CriticalSectionLock guard(lock_);
  auto found = handles_.find(id);
  return found == handles_.end() ? 0 : found->second;
}

void AQDLTaskManager::Remove(uint32_t id) {
  CriticalSectionLock guard(lock_);
  handles_.erase(id);
}

}  // namespace QzTessary
