#pragma once

// The system's proxy setting, read from the variables http_proxy,
// https_proxy, ftp_proxy, all_proxy and no_proxy, each
// "scheme://[user:password@]host:port/", and answered as the system's proxy
// query answers: a space-separated proxy list of the pieces "http=...",
// "https=...", "ftp=..." and "socks=...", the bypass list, and, since a list
// has no room for them, the user and password each piece came with.
//
// The kind of a proxy comes from its scheme: http, https or none for an
// HTTP proxy (written "http://host:port"), ftp for an FTP proxy
// ("ftp://host:port"), socks, socks4, socks4a, socks5 or socks5h for a SOCKS
// proxy (a "socks=host:port" piece); other schemes are skipped. all_proxy
// serves each of the three kinds whose own variable is unset, and names the
// SOCKS proxy when it is one; otherwise the first of the three that is a
// SOCKS proxy does. Values are read on every call; any thread.

#include <string>

namespace tessary::platform {

struct SystemProxyCredentials {
  std::u16string user;
  std::u16string password;
};

struct SystemProxySetting {
  std::u16string proxyList;   // empty when no variable names a proxy
  std::u16string bypassList;  // the no_proxy entries, separated by ';'
  SystemProxyCredentials http;
  SystemProxyCredentials https;
  SystemProxyCredentials ftp;
  SystemProxyCredentials socks;
};

SystemProxySetting QuerySystemProxy();

}  // namespace tessary::platform
