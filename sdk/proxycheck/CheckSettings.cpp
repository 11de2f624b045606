/*
 * Reads the check's settings from environment variables and keeps one current copy for the whole
 * process. FromEnvironment only builds and returns a value; it takes effect when passed to
 * SetCurrent. The parsers are strict and write their output only once the whole text is accepted,
 * so a rejected value leaves the earlier setting as it was. For the target and the name server a
 * flag records whether the text was accepted.
 */
#include "sdk/proxycheck/CheckSettings.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/thread/Mutex.h"

namespace kestrin {
namespace {

constexpr size_t kMaxHostLength = 255;  // what a SOCKS5 domain name can carry
constexpr uint16_t kNameServerPort = 53;

tessary::platform::Mutex g_lock;
CheckSettings g_current TESSARY_GUARDED_BY(g_lock);

bool ParseNumber(std::string_view text, long long min, long long max, long long& out) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text, so "80x" fails although from_chars reads 80 from it.
  // Empty text fails too, and so does a number too large for long long.
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

bool ParsePort(std::string_view text, uint16_t& port) {
  long long number = 0;
  if (!ParseNumber(text, 1, 65535, number)) return false;
  port = static_cast<uint16_t>(number);
  return true;
}

// A name of visible ASCII or UTF-8 bytes, without the characters that would
// make "host:port" ambiguous; or a bracketed IPv6 address.
bool IsTargetHost(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  if (host.front() == '[') {
    // "[]" is too short to hold an address.
    if (host.size() < 3 || host.back() != ']') return false;
    in6_addr address{};
    std::string inner(host.substr(1, host.size() - 2));
    return inet_pton(AF_INET6, inner.c_str(), &address) == 1;
  }
  for (char c : host) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the control
    // character test without this cast.
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == ':' || c == '[' || c == ']' || c == '/') return false;
  }
  return true;
}

// "host:port"; the port follows the last colon.
bool ParseTarget(std::string_view text, CheckSettings& settings) {
  size_t colon = text.rfind(':');
  // The last colon splits, so the colons inside "[::1]:443" stay with the host, brackets included.
  // The host is tested first, so a bad one leaves the port unwritten.
  if (colon == std::string_view::npos || !IsTargetHost(text.substr(0, colon)) ||
      !ParsePort(text.substr(colon + 1), settings.target_port)) {
    return false;
  }
  settings.target_host = std::string(text.substr(0, colon));
  return true;
}

// "a.b.c.d" or "a.b.c.d:port".
bool ParseNameServer(std::string_view text, CheckSettings& settings) {
  uint16_t port = kNameServerPort;
  size_t colon = text.find(':');
  // Without a colon port 53 stays; "a.b.c.d:" with nothing after the colon is refused.
  if (colon != std::string_view::npos && !ParsePort(text.substr(colon + 1), port)) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  std::string host(text.substr(0, colon));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return false;
  settings.name_server = address;
  return true;
}

}  // namespace

CheckSettings CheckSettings::FromEnvironment() {
  CheckSettings settings;
  long long number = 0;
  // A timeout that isn't a whole number from 1 to 600000 is ignored and the default stays.
  if (const char* timeout = std::getenv("TESSARY_PROXY_CHECK_TIMEOUT_MS");
      timeout != nullptr && ParseNumber(timeout, 1, 600000, number)) {
    settings.timeout_ms = static_cast<int>(number);
  }
  if (const char* target = std::getenv("TESSARY_PROXY_CHECK_TARGET"); target != nullptr) {
    // An unset variable leaves the flag at its default; a set but unreadable one, even an empty
    // one, makes it false.
    settings.target_usable = ParseTarget(target, settings);
  }
  if (const char* server = std::getenv("TESSARY_PROXY_CHECK_NAME_SERVER"); server != nullptr) {
    settings.name_server_usable = ParseNameServer(server, settings);
  }
  return settings;
}

CheckSettings CheckSettings::Current() {
  tessary::platform::MutexLock hold(g_lock);
  // The copy is made before the lock is released, so callers never see a half-written update.
  return g_current;
}

void CheckSettings::SetCurrent(const CheckSettings& settings) {
  tessary::platform::MutexLock hold(g_lock);
  g_current = settings;
}

}  // namespace kestrin
