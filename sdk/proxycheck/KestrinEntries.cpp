// The exported entries of SDK/Kestrin.dll.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/include/Kestrin.h"
#include "sdk/proxycheck/CheckRequest.h"
#include "sdk/proxycheck/CheckSettings.h"
#include "sdk/proxycheck/HostResolver.h"
#include "sdk/proxycheck/ProxyConnection.h"

#define KESTRIN_EXPORT extern "C" __attribute__((visibility("default")))

// The settings are stored even when unusable, so a later ProxyVerify fails by the same Usable()
// test that makes this return 1.
KESTRIN_EXPORT int Init(void) {
  kestrin::CheckSettings settings = kestrin::CheckSettings::FromEnvironment();
  kestrin::CheckSettings::SetCurrent(settings);
  return settings.Usable() ? 0 : 1;
}

KESTRIN_EXPORT int ProxyVerify(const char* server, uint32_t port, const char* user,
                               const char* password, int kind) {
  using namespace kestrin;
  // A copy taken once, so a concurrent Init cannot change the target or time limit in the middle
  // of this check.
  CheckSettings settings = CheckSettings::Current();
  // The port arrives as 32 bits and is narrowed below; without the upper bound 65616 would wrap to
  // port 80.
  if (!settings.Usable() || server == nullptr || *server == '\0' || port == 0 || port > 65535 ||
      (kind != kKestrinKindSocks && kind != kKestrinKindHttp)) {
    return kKestrinAnswerFailed;
  }
  CheckRequest request{settings.target_host, settings.target_port, user ? user : "",
                       password ? password : ""};
  // One absolute deadline covers resolving, connecting and the handshake: time spent on a slow
  // lookup is taken from the later steps.
  auto deadline = ProxyConnection::Clock::now() + std::chrono::milliseconds(settings.timeout_ms);
  std::vector<ResolvedAddress> addresses;
  IoResult step = HostResolver(settings.name_server)
                      .Resolve(server, static_cast<uint16_t>(port), deadline, addresses);
  if (step != IoResult::kDone) return AnswerFor(step);
  ProxyConnection connection(deadline);
  step = connection.Connect(addresses);
  if (step != IoResult::kDone) return AnswerFor(step);
  return kind == kKestrinKindSocks ? RunSocks5Check(connection, request)
                                   : RunHttpConnectCheck(connection, request);
}
