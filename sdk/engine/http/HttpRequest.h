#pragma once

// Request setup: what one HTTP, HTTPS or FTP download asks of its server, and
// the curl options that ask it. Texts are UTF-8. The engine-wide part (user
// agent, proxy) is the same for every request started while it holds.

#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace brevix::http {

// The engine's proxy types, as QZ_SetProxy takes them.
inline constexpr uint32_t kProxyNone = 0;
inline constexpr uint32_t kProxySocks = 1;
inline constexpr uint32_t kProxyHttp = 2;

struct ProxySetting {
  uint32_t type = kProxyNone;
  std::string server;
  uint32_t port = 0;
  std::string user;
  std::string password;
};

struct EngineWideSettings {
  std::string userAgent;  // "" for the engine's own
  ProxySetting proxy;
};

// How long a request may wait before it counts as stalled.
struct StallLimits {
  long connectSeconds = 30;
  long quietSeconds = 60;  // below one byte a second for this long
};

inline constexpr long kMaxRedirects = 10;
inline constexpr char kDefaultUserAgent[] = "Brevix/1.0";

struct HttpRequest {
  std::string url;
  std::string referer;
  std::string cookie;
  EngineWideSettings settings;
  StallLimits stall;
  uint64_t offset = 0;    // where the data file ends: the first byte asked for
  std::string validator;  // the entity's ETag or Last-Modified, "" when unknown
  uint64_t knownSize = 0; // the entity's size an earlier run saw, 0 when unknown
};

// True for the URLs this module fetches: http://, https:// and ftp://.
bool IsFetchedUrl(const std::string& url);

// Sets `easy` up for `request`; `headers` receives the header list, which
// must outlive the transfer. False when curl refuses an option.
bool SetUpRequest(CURL* easy, const HttpRequest& request, curl_slist** headers);

}  // namespace brevix::http
