#pragma once

// What a proxy check aims at and how long it may take. Read from the
// environment by the "Init" entry (TESSARY_PROXY_CHECK_TIMEOUT_MS,
// TESSARY_PROXY_CHECK_TARGET); any thread may call these.

#include <cstdint>
#include <string>

namespace kestrin {

struct CheckSettings {
  // The whole check (connect and handshake) must end within this time.
  int timeout_ms = 10000;
  // The host and port the proxy is asked to open a tunnel to.
  std::string target_host = "example.com";
  uint16_t target_port = 80;

  // Reads the environment; an unset or unusable variable keeps the default.
  static CheckSettings FromEnvironment();

  // The settings the last "Init" read (the defaults before the first).
  static CheckSettings Current();
  static void SetCurrent(const CheckSettings& settings);
};

}  // namespace kestrin
