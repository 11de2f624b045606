/*
 * Takes a proxy variable's value apart from the left: scheme, then path, then user information,
 * with the remainder kept as host and port. Each step shortens the same view, so their order
 * matters.
 */
#include "platform/sysproxy/ProxyUrl.h"

#include <cctype>

namespace tessary::platform {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%XX" becomes its byte; a '%' without two hex digits stays as it is.
std::string PercentDecode(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%4" at the end is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = HexDigit(text[i + 1]);
      int low = HexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high << 4 | low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

}  // namespace

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<ProxyUrl> ParseProxyUrl(std::string_view value) {
  value = TrimSpaces(value);
  if (value.empty()) return std::nullopt;
  for (char c : value) {
    if (std::isspace(static_cast<unsigned char>(c))) return std::nullopt;
  }
  ProxyUrl url;
  if (size_t end = value.find("://"); end != std::string_view::npos) {
    for (char c : value.substr(0, end)) {
      url.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    value.remove_prefix(end + 3);
  }
  // Must follow the removal of the scheme, whose "//" would otherwise end the value; it also keeps
  // an '@' in the path out of the search below.
  value = value.substr(0, value.find('/'));
  // The last '@' ends the user information, so "u:p@ss@host:80" gives user "u", password "p@ss"
  // and host "host:80".
  if (size_t at = value.rfind('@'); at != std::string_view::npos) {
    std::string_view userInfo = value.substr(0, at);
    // Splitting comes before decoding, so a "%3A" in the user name is not taken for the separator.
    // Without a colon the whole text is the user.
    size_t colon = userInfo.find(':');
    url.user = PercentDecode(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) url.password = PercentDecode(userInfo.substr(colon + 1));
    value.remove_prefix(at + 1);
  }
  // The list finds its pieces by "kind=" anywhere in them: a host holding
  // '=' would name another kind's proxy.
  if (value.find('=') != std::string_view::npos) return std::nullopt;
  url.hostPort = std::string(value);
  return url;
}

}  // namespace tessary::platform
