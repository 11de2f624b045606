#pragma once

// What one check asks of a proxy: a tunnel to the target, with credentials
// when the user is not empty.

#include <cstdint>
#include <string>

#include "sdk/include/Kestrin.h"
#include "sdk/proxycheck/ProxyConnection.h"

namespace kestrin {

struct CheckRequest {
  std::string target_host;
  uint16_t target_port = 0;
  std::string user;
  std::string password;
};

// The answer for a step that did not complete.
inline int AnswerFor(IoResult result) {
  return result == IoResult::kTimedOut ? kKestrinAnswerTimedOut : kKestrinAnswerFailed;
}

// The SOCKS5 handshake (RFC 1928, user/password by RFC 1929) on a connected proxy.
int RunSocks5Check(ProxyConnection& connection, const CheckRequest& request);

// The HTTP CONNECT request, with Basic proxy authentication when a user is given.
int RunHttpConnectCheck(ProxyConnection& connection, const CheckRequest& request);

}  // namespace kestrin
