// Feeds the proxy variables any values: the input's lines are http_proxy,
// https_proxy, ftp_proxy, all_proxy and no_proxy (an empty line leaves the
// variable unset). A parsed value's parts stay inside their bounds, and a
// variable naming a plain host and port reaches its proxy record as that
// host and port, through the list the system answers.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/proxy/ie_proxy_setting.h"
#include "platform/sysproxy/ProxyUrl.h"
#include "platform/sysproxy/SystemProxy.h"
#include "platform/text/Utf8.h"

namespace {

using tessary::platform::ParseProxyUrl;
using tessary::platform::ProxyUrl;

constexpr const char* kVariables[] = {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy"};
constexpr size_t kAll = 3;

void CheckParts(std::string_view value) {
  const std::optional<ProxyUrl> url = ParseProxyUrl(value);
  const std::string_view trimmed = tessary::platform::TrimSpaces(value);
  bool spaced = false;
  for (char c : trimmed) spaced = spaced || std::isspace(static_cast<unsigned char>(c));
  if (url && (trimmed.empty() || spaced)) __builtin_trap();
  if (!url) {
    // Only a host holding '=' refuses a value with something in it.
    if (!trimmed.empty() && !spaced && trimmed.find('=') == std::string_view::npos) __builtin_trap();
    return;
  }
  for (char c : url->scheme) {
    if (std::isupper(static_cast<unsigned char>(c))) __builtin_trap();
  }
  if (url->scheme.find("://") != std::string::npos ||
      url->hostPort.find_first_of("/@= \t\r\n") != std::string::npos ||
      trimmed.find(url->hostPort) == std::string_view::npos) {
    __builtin_trap();
  }
}

// The host and port of "host:port" when the host is a plain name and the
// port a number a record can hold.
std::optional<std::pair<std::u16string, uint16_t>> PlainHostPort(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == 0 || colon == std::string::npos || colon + 1 == text.size() || text.size() - colon > 6) {
    return std::nullopt;
  }
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '.' && c != '-') return std::nullopt;
  }
  uint32_t port = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    port = port * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (port > UINT16_MAX) return std::nullopt;
  return std::pair(tessary::platform::Utf8ToUtf16(text.substr(0, colon)), static_cast<uint16_t>(port));
}

void CheckRecord(const std::optional<std::string>& own, const std::optional<std::string>& all,
                 const ie_proxy_info& record) {
  std::optional<ProxyUrl> url = own ? ParseProxyUrl(*own) : std::nullopt;
  if (!url && all) url = ParseProxyUrl(*all);
  if (!url) return;
  const int32_t type = url->scheme.empty() || url->scheme == "http" || url->scheme == "https" ? kProxyTypeHttp
                       : url->scheme == "ftp"                                                 ? kProxyTypeFtp
                                                                                              : kProxyTypeNone;
  const auto host_port = PlainHostPort(url->hostPort);
  if (type == kProxyTypeNone || !host_port) return;
  if (record.type != type || record.server != host_port->first || record.port != host_port->second ||
      record.user != tessary::platform::Utf8ToUtf16(url->user) ||
      record.password != tessary::platform::Utf8ToUtf16(url->password)) {
    __builtin_trap();
  }
}

// Sets or, without a value, unsets variable `index`. setenv keeps every
// value it was ever given (a caller may still hold one), so a fresh value
// per input grows the process without end; putenv keeps the string given
// instead, and each variable has one here, taken out of the environment
// before it changes.
void SetVariable(size_t index, const std::optional<std::string>& value) {
  static std::string entries[std::size(kVariables)];
  unsetenv(kVariables[index]);
  if (!value) return;
  entries[index] = std::string(kVariables[index]) + "=" + *value;
  putenv(entries[index].data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> values[std::size(kVariables)];
  for (size_t i = 0; i < std::size(kVariables); ++i) {
    const size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    line = line.substr(0, line.find('\0'));  // what the environment can hold
    CheckParts(line);
    if (!line.empty()) values[i] = std::string(line);
    SetVariable(i, values[i]);
  }
  const tessary::platform::SystemProxySetting answer = tessary::platform::QuerySystemProxy();
  qz::win32::ie_proxy_setting setting(answer);
  ie_proxy_info record;
  setting.get_http_proxy(record);
  CheckRecord(values[0], values[kAll], record);
  setting.get_https_proxy(record);
  CheckRecord(values[1], values[kAll], record);
  setting.get_ftp_proxy(record);
  CheckRecord(values[2], values[kAll], record);
  return 0;
}
