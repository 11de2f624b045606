/*
 * Turns the proxy variables into one list plus credentials per kind. QuerySystemProxy parses each
 * variable through ReadVariable, sorts it by scheme and appends its piece, holding any SOCKS proxy
 * back until the end so that it appears once.
 */
#include "platform/sysproxy/SystemProxy.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/sysproxy/ProxyUrl.h"
#include "platform/text/Utf8.h"

namespace tessary::platform {

namespace {

enum class ProxyKind { kHttp, kFtp, kSocks, kUnknown };

ProxyKind KindOfScheme(std::string_view scheme) {
  if (scheme.empty() || scheme == "http" || scheme == "https") return ProxyKind::kHttp;
  if (scheme == "ftp") return ProxyKind::kFtp;
  if (scheme == "socks" || scheme == "socks4" || scheme == "socks4a" || scheme == "socks5" ||
      scheme == "socks5h") {
    return ProxyKind::kSocks;
  }
  return ProxyKind::kUnknown;
}

// A value that ParseProxyUrl refuses gives the same result as an unset variable, so all_proxy can
// stand in for it.
std::optional<ProxyUrl> ReadVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return ParseProxyUrl(value);
}

SystemProxyCredentials Credentials(const ProxyUrl& url) {
  return {Utf8ToUtf16(url.user), Utf8ToUtf16(url.password)};
}

void AppendPiece(std::u16string& list, std::string_view piece) {
  if (!list.empty()) list += u' ';
  list += Utf8ToUtf16(piece);
}

// Empty entries are dropped: "a, ,b," becomes "a;b".
std::u16string BypassList() {
  const char* value = std::getenv("no_proxy");
  std::u16string list;
  if (value == nullptr) return list;
  std::string_view rest(value);
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view entry = TrimSpaces(rest.substr(0, comma));
    if (!entry.empty()) {
      if (!list.empty()) list += u';';
      list += Utf8ToUtf16(entry);
    }
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return list;
}

}  // namespace

SystemProxySetting QuerySystemProxy() {
  SystemProxySetting setting;
  std::optional<ProxyUrl> all = ReadVariable("all_proxy");
  std::optional<ProxyUrl> socks;
  // Set before the loop, so a SOCKS all_proxy takes precedence over one named by a single kind's
  // variable.
  if (all && KindOfScheme(all->scheme) == ProxyKind::kSocks) socks = all;

  struct Kind {
    const char* variable;
    const char* piece;
    SystemProxyCredentials SystemProxySetting::*credentials;
  };
  // The member pointers let one loop store each kind's credentials in its own field. The order
  // here is the order of the pieces and decides which SOCKS proxy counts as first.
  static constexpr std::array<Kind, 3> kKinds = {{
      {"http_proxy", "http=", &SystemProxySetting::http},
      {"https_proxy", "https=", &SystemProxySetting::https},
      {"ftp_proxy", "ftp=", &SystemProxySetting::ftp},
  }};
  for (const Kind& kind : kKinds) {
    std::optional<ProxyUrl> url = ReadVariable(kind.variable);
    if (!url) url = all;
    if (!url) continue;
    switch (KindOfScheme(url->scheme)) {
      case ProxyKind::kHttp:
        AppendPiece(setting.proxyList, std::string(kind.piece) + "http://" + url->hostPort);
        setting.*kind.credentials = Credentials(*url);
        break;
      case ProxyKind::kFtp:
        AppendPiece(setting.proxyList, std::string(kind.piece) + "ftp://" + url->hostPort);
        setting.*kind.credentials = Credentials(*url);
        break;
      case ProxyKind::kSocks:
        if (!socks) socks = url;
        break;
      // A variable with an unknown scheme still counts as set, so all_proxy does not replace it.
      case ProxyKind::kUnknown:
        break;
    }
  }
  if (socks) {
    AppendPiece(setting.proxyList, "socks=" + socks->hostPort);
    setting.socks = Credentials(*socks);
  }
  setting.bypassList = BypassList();
  return setting;
}

}  // namespace tessary::platform
