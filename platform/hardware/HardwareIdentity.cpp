#include "platform/hardware/HardwareIdentity.h"

#include <mutex>

#include "platform/hardware/SystemHardwareIdentity.h"

namespace tessary::platform {
namespace {

std::mutex g_lock;
std::shared_ptr<const HardwareIdentity> g_installed;  // guarded by g_lock

}  // namespace

std::shared_ptr<const HardwareIdentity> HardwareIdentity::Current() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_installed) g_installed = std::make_shared<SystemHardwareIdentity>();
  return g_installed;
}

void HardwareIdentity::Install(std::shared_ptr<const HardwareIdentity> provider) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_installed = std::move(provider);
}

}  // namespace tessary::platform
