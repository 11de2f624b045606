#include "kernel/proxyverify/KestrinBinding.h"


#include "platform/module/ModuleLoader.h"
#include "sdk/include/Kestrin.h"
#include "platform/thread/Mutex.h"

namespace tessary {
namespace {

struct Binding {
  platform::Mutex lock;
  std::u16string path TESSARY_GUARDED_BY(lock);
  bool bound TESSARY_GUARDED_BY(lock) = false;  // the library was loaded and looked up
  KestrinInitFunction init TESSARY_GUARDED_BY(lock) = nullptr;
  KestrinProxyVerifyFunction proxy_verify TESSARY_GUARDED_BY(lock) = nullptr;
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

// Loads and looks up once the path allows it; the library is never freed.
void BindLocked(Binding& binding) TESSARY_REQUIRES(binding.lock) {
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
  platform::MutexLock hold(binding.lock);
  return binding.path;
}

void SetKestrinLibraryPath(const std::u16string& path) {
  Binding& binding = TheBinding();
  platform::MutexLock hold(binding.lock);
  binding.path = path;
}

int CallKestrinProxyVerify(const std::string& server, uint32_t port, const std::string& user,
                           const std::string& password, int kind) {
  Binding& binding = TheBinding();
  KestrinInitFunction init = nullptr;
  KestrinProxyVerifyFunction proxy_verify = nullptr;
  {
    platform::MutexLock hold(binding.lock);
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
