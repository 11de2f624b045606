// The exported entries of SDK/Kestrin.dll.

#include <chrono>
#include <cstdint>
#include <string>

#include "sdk/include/Kestrin.h"
#include "sdk/proxycheck/CheckRequest.h"
#include "sdk/proxycheck/CheckSettings.h"
#include "sdk/proxycheck/ProxyConnection.h"

#define KESTRIN_EXPORT extern "C" __attribute__((visibility("default")))

KESTRIN_EXPORT int Init(void) {
  kestrin::CheckSettings::SetCurrent(kestrin::CheckSettings::FromEnvironment());
  return 0;
}

KESTRIN_EXPORT int ProxyVerify(const char* server, uint32_t port, const char* user,
                               const char* password, int kind) {
  using namespace kestrin;
  if (server == nullptr || *server == '\0' || port == 0 || port > 65535 ||
      (kind != kKestrinKindSocks && kind != kKestrinKindHttp)) {
    return kKestrinAnswerFailed;
  }
  CheckSettings settings = CheckSettings::Current();
  CheckRequest request{settings.target_host, settings.target_port, user ? user : "",
                       password ? password : ""};
  ProxyConnection connection(ProxyConnection::Clock::now() +
                             std::chrono::milliseconds(settings.timeout_ms));
  IoResult connected = connection.Connect(server, static_cast<uint16_t>(port));
  if (connected != IoResult::kDone) return AnswerFor(connected);
  return kind == kKestrinKindSocks ? RunSocks5Check(connection, request)
                                   : RunHttpConnectCheck(connection, request);
}
