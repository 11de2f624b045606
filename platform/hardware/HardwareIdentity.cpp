/*
 * Keeps one provider for the whole process under a lock, and creates the system's own when Current
 * finds none installed.
 */
#include "platform/hardware/HardwareIdentity.h"

#include "platform/hardware/SystemHardwareIdentity.h"
#include "platform/thread/Mutex.h"

namespace tessary::platform {
namespace {

Mutex g_lock;
std::shared_ptr<const HardwareIdentity> g_installed TESSARY_GUARDED_BY(g_lock);

}  // namespace

std::shared_ptr<const HardwareIdentity> HardwareIdentity::Current() {
  MutexLock hold(g_lock);
  if (!g_installed) g_installed = std::make_shared<SystemHardwareIdentity>();
  return g_installed;
}

void HardwareIdentity::Install(std::shared_ptr<const HardwareIdentity> provider) {
  MutexLock hold(g_lock);
  // Callers still holding the old provider keep it alive through their own shared pointers.
  g_installed = std::move(provider);
}

}  // namespace tessary::platform
