#include "kernel/proxyverify/KestrinBinding.h"

#include <mutex>

#include "platform/module/ModuleLoader.h"
#include "sdk/include/Kestrin.h"

namespace tessary {
namespace {

struct Binding {
  std::mutex lock;
  std::u16string path;      // guarded by lock
  bool bound = false;       // guarded by lock: the library was loaded and looked up
  KestrinInitFunction init = nullptr;                // guarded by lock
  KestrinProxyVerifyFunction proxy_verify = nullptr;  // guarded by lock
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

// Loads and looks up once the path allows it; the library is never freed.
void BindLocked(Binding& binding) {
  if (binding.bound || binding.path.empty() || binding.path.front() != u'/') return;
  platform::ModuleHandle module = platform::LoadModule(binding.path).handle;
  if (module == nullptr) return;  // not installed yet: the next check tries again
  binding.bound = true;
  binding.init = reinterpret_cast<KestrinInitFunction>(platform::FindSymbol(module, kKestrinInitEntry));
  binding.proxy_verify = reinterpret_cast<KestrinProxyVerifyFunction>(
      platform::FindSymbol(module, kKestrinProxyVerifyEntry));
}

}  // namespace

std::u16string GetKestrinLibraryPath() {
  Binding& binding = TheBinding();
  std::lock_guard hold(binding.lock);
  return binding.path;
}

void SetKestrinLibraryPath(const std::u16string& path) {
  Binding& binding = TheBinding();
  std::lock_guard hold(binding.lock);
  binding.path = path;
}

int CallKestrinProxyVerify(const std::string& server, uint32_t port, const std::string& user,
                           const std::string& password, int kind) {
  Binding& binding = TheBinding();
  KestrinInitFunction init = nullptr;
  KestrinProxyVerifyFunction proxy_verify = nullptr;
  {
    std::lock_guard hold(binding.lock);
    BindLocked(binding);
    init = binding.init;
    proxy_verify = binding.proxy_verify;
  }
  // The checks run outside the lock, so several can be under way at once.
  if (init != nullptr) init();
  if (proxy_verify == nullptr) return kKestrinUnbound;
  return proxy_verify(server.c_str(), port, user.c_str(), password.c_str(), kind);
}

}  // namespace tessary
