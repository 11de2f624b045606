#include "sdk/proxycheck/HostResolver.h"

#include <dlfcn.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/thread/Mutex.h"

namespace kestrin {
namespace {

// Shared by the check and its worker, so either may finish first.
struct PendingLookup {
  tessary::platform::Mutex lock;
  std::condition_variable finished;
  bool done TESSARY_GUARDED_BY(lock) = false;
  std::vector<ResolvedAddress> addresses TESSARY_GUARDED_BY(lock);
};

// A worker may outlive the check that started it and the dlclose of the
// caller; taking a reference that is never given back keeps the code it
// runs mapped.
void KeepLibraryLoaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KeepLibraryLoaded), &info) != 0 &&
        info.dli_fname != nullptr) {
      dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
  });
}

}  // namespace

IoResult HostResolver::Resolve(const std::string& host, uint16_t port,
                               ProxyConnection::Clock::time_point deadline,
                               std::vector<ResolvedAddress>& out) const {
  if (LookupNumeric(host, port, out)) return IoResult::kDone;
  auto left = std::chrono::ceil<std::chrono::seconds>(deadline - ProxyConnection::Clock::now());
  if (left.count() <= 0) return IoResult::kTimedOut;
  KeepLibraryLoaded();
  auto pending = std::make_shared<PendingLookup>();
  try {
    int seconds = static_cast<int>(left.count());
    std::thread([pending, host, port, server = name_server_, seconds] {
      std::vector<ResolvedAddress> found =
          server ? LookupThroughNameServer(*server, host, port, seconds)
                 : LookupThroughSystem(host, port);
      tessary::platform::MutexLock hold(pending->lock);
      pending->addresses = std::move(found);
      pending->done = true;
      pending->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return IoResult::kFailed;  // no thread to be had
  }
  tessary::platform::MutexLock hold(pending->lock);
  if (!pending->finished.wait_until(hold.Native(), deadline,
                                    [&]() TESSARY_REQUIRES(pending->lock) { return pending->done; })) {
    return IoResult::kTimedOut;
  }
  if (pending->addresses.empty()) return IoResult::kFailed;
  out = std::move(pending->addresses);
  return IoResult::kDone;
}

}  // namespace kestrin
