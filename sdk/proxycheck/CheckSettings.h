#pragma once

// What a proxy check aims at, how long it may take and which name server
// resolves its names. Read from the environment by the "Init" entry
// (TESSARY_PROXY_CHECK_TIMEOUT_MS, TESSARY_PROXY_CHECK_TARGET,
// TESSARY_PROXY_CHECK_NAME_SERVER); any thread may call these.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrin {

struct CheckSettings {
  // The whole check (name resolution, connect and handshake) must end within this time.
  int timeout_ms = 10000;
  // The host and port the proxy is asked to open a tunnel to; an IPv6
  // address keeps its brackets ("[::1]").
  std::string target_host = "example.com";
  uint16_t target_port = 80;
  // False when the target variable is set but unusable: every check then
  // fails rather than reach a host nobody chose.
  bool target_usable = true;
  // The IPv4 name server that resolves the proxy's name instead of the
  // system's resolver; false `name_server_usable` when the variable is set
  // but unusable.
  std::optional<sockaddr_in> name_server;
  bool name_server_usable = true;

  bool Usable() const { return target_usable && name_server_usable; }

  // Reads the environment; an unset variable keeps the default, an unset or
  // unusable timeout the default timeout.
  static CheckSettings FromEnvironment();

  // The settings the last "Init" read (the defaults before the first).
  static CheckSettings Current();
  static void SetCurrent(const CheckSettings& settings);
};

}  // namespace kestrin
