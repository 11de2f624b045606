/*
 * Runs the client side of a SOCKS5 handshake and turns its outcome into one of the check's
 * answers. RunSocks5Check offers the login methods, lets Authenticate send the credentials if the
 * proxy picks that method, then asks for a tunnel to the target. The steps must keep this order
 * because each reply is read in full before the next request goes out. A reply that breaks the
 * protocol counts as failed, while a clear no from the proxy counts as refused.
 */
#include <arpa/inet.h>

#include <cstdint>
#include <string>

#include "sdk/proxycheck/CheckRequest.h"

namespace kestrin {
namespace {

constexpr uint8_t kVersion = 5;
constexpr uint8_t kMethodNone = 0x00;
constexpr uint8_t kMethodUserPassword = 0x02;
constexpr uint8_t kNoAcceptableMethod = 0xFF;
constexpr uint8_t kUserPasswordVersion = 1;
constexpr uint8_t kCommandConnect = 1;
constexpr uint8_t kAddressIpv4 = 1;
constexpr uint8_t kAddressDomain = 3;
constexpr uint8_t kAddressIpv6 = 4;

// Sends `request` and reads a reply of `reply_size` bytes into `reply`.
IoResult Exchange(ProxyConnection& connection, const std::string& request, uint8_t* reply,
                  size_t reply_size) {
  IoResult sent = connection.Send(request);
  if (sent != IoResult::kDone) return sent;
  return connection.ReceiveExact(reply, reply_size);
}

// The size casts to one byte hold only because RunSocks5Check has already refused texts longer
// than 255. An empty password goes out as a bare length of 0.
int Authenticate(ProxyConnection& connection, const CheckRequest& request) {
  std::string message(1, static_cast<char>(kUserPasswordVersion));
  message += static_cast<char>(request.user.size());
  message += request.user;
  message += static_cast<char>(request.password.size());
  message += request.password;
  uint8_t reply[2] = {};
  IoResult result = Exchange(connection, message, reply, sizeof reply);
  if (result != IoResult::kDone) return AnswerFor(result);
  if (reply[0] != kUserPasswordVersion) return kKestrinAnswerFailed;
  return reply[1] == 0 ? kKestrinAnswerWorks : kKestrinAnswerRefused;
}

// The address field of the CONNECT request: an address literal goes as an
// address (an IPv6 one bracketed in the target), anything else as a name.
std::string TargetAddress(const std::string& host) {
  unsigned char bytes[16] = {};
  // The size test keeps "[]" out; the brackets are cut off because inet_pton accepts only the bare
  // address.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
      inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), bytes) == 1) {
    return static_cast<char>(kAddressIpv6) + std::string(reinterpret_cast<char*>(bytes), 16);
  }
  if (inet_pton(AF_INET, host.c_str(), bytes) == 1) {
    return static_cast<char>(kAddressIpv4) + std::string(reinterpret_cast<char*>(bytes), 4);
  }
  // The length byte goes before the name: "example.com" becomes 3, 11 and then its eleven
  // characters.
  return std::string{static_cast<char>(kAddressDomain), static_cast<char>(host.size())} + host;
}

}  // namespace

int RunSocks5Check(ProxyConnection& connection, const CheckRequest& request) {
  // Each text travels behind a one-byte length.
  if (request.user.size() > 255 || request.password.size() > 255 ||
      request.target_host.empty() || request.target_host.size() > 255) {
    return kKestrinAnswerFailed;
  }
  bool with_credentials = !request.user.empty();
  std::string greeting{static_cast<char>(kVersion)};
  if (with_credentials) {
    // The count of methods comes first, then the methods. With credentials the proxy may still
    // choose none, and authentication is then skipped.
    greeting += {static_cast<char>(2), static_cast<char>(kMethodNone),
                 static_cast<char>(kMethodUserPassword)};
  } else {
    greeting += {static_cast<char>(1), static_cast<char>(kMethodNone)};
  }
  uint8_t choice[2] = {};
  IoResult result = Exchange(connection, greeting, choice, sizeof choice);
  if (result != IoResult::kDone) return AnswerFor(result);
  if (choice[0] != kVersion) return kKestrinAnswerFailed;
  if (choice[1] == kNoAcceptableMethod) return kKestrinAnswerRefused;
  if (choice[1] == kMethodUserPassword && with_credentials) {
    int answer = Authenticate(connection, request);
    if (answer != kKestrinAnswerWorks) return answer;
  } else if (choice[1] != kMethodNone) {
    return kKestrinAnswerFailed;  // a method that was not offered
  }

  std::string connect{static_cast<char>(kVersion), static_cast<char>(kCommandConnect), 0};
  connect += TargetAddress(request.target_host);
  // High byte first, as network order demands: port 8080 is sent as 0x1F 0x90.
  connect += static_cast<char>(request.target_port >> 8);
  connect += static_cast<char>(request.target_port & 0xFF);
  // Five bytes are the most that can be read before the reply's length is known, since for a name
  // the fifth is its length.
  uint8_t head[5] = {};  // version, reply, reserved, address type, first address byte
  result = Exchange(connection, connect, head, sizeof head);
  if (result != IoResult::kDone) return AnswerFor(result);
  if (head[0] != kVersion) return kKestrinAnswerFailed;
  if (head[1] != 0) return kKestrinAnswerRefused;
  size_t rest = 0;  // the bound address after its first byte, and the port
  // IPv4 leaves 3 address bytes and 2 for the port, 5 in all; a name of length 11 leaves 13. The
  // longest, 255 + 2 = 257, still fits in `bound`.
  switch (head[3]) {
    case kAddressIpv4: rest = 3 + 2; break;
    case kAddressDomain: rest = head[4] + 2u; break;
    case kAddressIpv6: rest = 15 + 2; break;
    default: return kKestrinAnswerFailed;
  }
  uint8_t bound[257 + 2] = {};
  result = connection.ReceiveExact(bound, rest);
  return result == IoResult::kDone ? kKestrinAnswerWorks : AnswerFor(result);
}

}  // namespace kestrin
