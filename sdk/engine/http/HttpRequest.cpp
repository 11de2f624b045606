#include "sdk/engine/http/HttpRequest.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <string_view>

namespace brevix::http {
namespace {

// A header value with a line break would end its header and start another.
bool IsHeaderSafe(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

bool Add(curl_slist** headers, const std::string& line) {
  curl_slist* longer = curl_slist_append(*headers, line.c_str());
  if (longer == nullptr) return false;
  *headers = longer;
  return true;
}

bool SetProxy(CURL* easy, const ProxySetting& proxy) {
  if (proxy.type != kProxySocks && proxy.type != kProxyHttp) {
    // The kernel's "no proxy" is a direct connection, whatever the
    // environment of the process says.
    return curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
  }
  // The proxy resolves names itself, as the kernel's proxy check expects.
  const long type = proxy.type == kProxySocks ? CURLPROXY_SOCKS5_HOSTNAME : CURLPROXY_HTTP;
  bool set = curl_easy_setopt(easy, CURLOPT_PROXY, proxy.server.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(proxy.port)) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_PROXYTYPE, type) == CURLE_OK;
  if (set && !proxy.user.empty()) {
    set = curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.c_str()) == CURLE_OK &&
          curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str()) == CURLE_OK;
  }
  return set;
}

}  // namespace

bool IsFetchedUrl(const std::string& url) {
  std::string scheme = url.substr(0, url.find("://"));
  if (scheme.size() == url.size()) return false;
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https" || scheme == "ftp";
}

bool SetUpRequest(CURL* easy, const HttpRequest& request, curl_slist** headers) {
  const std::string& agent =
      request.settings.userAgent.empty() || !IsHeaderSafe(request.settings.userAgent)
          ? std::string(kDefaultUserAgent)
          : request.settings.userAgent;
  bool set = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
             // Only the schemes fetched: never a file:// or other local URL.
             curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp") == CURLE_OK &&
             // The run follows redirects itself (RedirectStep.h).
             curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, request.stall.connectSeconds) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stall.quietSeconds) == CURLE_OK &&
             SetProxy(easy, request.settings.proxy);
  if (set && !request.referer.empty() && IsHeaderSafe(request.referer)) {
    set = curl_easy_setopt(easy, CURLOPT_REFERER, request.referer.c_str()) == CURLE_OK;
  }
  if (set && !request.cookie.empty() && IsHeaderSafe(request.cookie)) {
    set = Add(headers, "Cookie: " + request.cookie);
  }
  if (set && request.offset > 0) {
    const std::string range = std::to_string(request.offset) + "-";
    set = curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()) == CURLE_OK;
    // A changed entity comes whole instead of its tail joining the old head.
    if (set && !request.validator.empty() && IsHeaderSafe(request.validator)) {
      set = Add(headers, "If-Range: " + request.validator);
    }
  }
  // The authorities a user names for HTTPS peers, in place of the default
  // bundle: their own, or a test's.
  if (const char* authorities = std::getenv("TESSARY_TLS_CA_FILE"); set && authorities != nullptr && *authorities) {
    set = curl_easy_setopt(easy, CURLOPT_CAINFO, authorities) == CURLE_OK;
  }
  return set && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, *headers) == CURLE_OK;
}

}  // namespace brevix::http
