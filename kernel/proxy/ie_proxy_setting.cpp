/*
 * Splits the system's proxy list into pieces and fills one record per protocol from them.
 * ParseEntry reads a single entry, Take stores it under a prefix, and load decides which record a
 * piece belongs to. User and password are added last, to the records that name a proxy.
 */
#include "kernel/proxy/ie_proxy_setting.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/util/SplitString.h"

namespace qz::win32 {

namespace {

// Lies outside the valid types 0 to 3, so a missing scheme stays distinct from type 0, which means
// no proxy.
constexpr int32_t kNoScheme = -1;

// One "[scheme://]server:port" entry; type 0 when it names no proxy.
ie_proxy_info ParseEntry(std::u16string_view text) {
  ie_proxy_info entry;
  entry.type = kNoScheme;
  if (size_t end = text.find(u"://"); end != std::u16string_view::npos) {
    std::u16string_view scheme = text.substr(0, end);
    entry.type = scheme == u"http" ? kProxyTypeHttp : scheme == u"ftp" ? kProxyTypeFtp : kProxyTypeNone;
    text.remove_prefix(end + 3);
  }
  // The scheme is already cut off, so its colon cannot be taken for the one before the port.
  size_t colon = text.find(u':');
  if (entry.type == kProxyTypeNone || colon == std::u16string_view::npos) return {};
  uint32_t port = 0;
  for (char16_t c : text.substr(colon + 1)) {
    // Whatever follows the digits is ignored: "8080/x" gives 8080, and no digits at all give port
    // 0.
    if (c < u'0' || c > u'9') break;
    // `port` is at most 65535 here, so the result is at most 655359 and cannot overflow.
    port = port * 10 + (c - u'0');
    // A port the record cannot hold is no port at all, not a different one.
    if (port > UINT16_MAX) return {};
  }
  entry.server = text.substr(0, colon);
  entry.port = static_cast<uint16_t>(port);
  return entry;
}

// Fills `record` from what follows `prefix` in `piece`, when that names a proxy.
void Take(std::u16string_view piece, size_t prefixEnd, int32_t unschemedType, ie_proxy_info& record) {
  ie_proxy_info entry = ParseEntry(piece.substr(prefixEnd));
  // An entry without a proxy leaves what an earlier piece stored; a usable one replaces it.
  if (entry.type == kProxyTypeNone) return;
  if (entry.type == kNoScheme) entry.type = unschemedType;
  record = std::move(entry);
}

void AddCredentials(const tessary::platform::SystemProxyCredentials& credentials,
                    ie_proxy_info& record) {
  if (record.type == kProxyTypeNone) return;
  record.user = credentials.user;
  record.password = credentials.password;
}

}  // namespace

ie_proxy_setting::ie_proxy_setting() { load(tessary::platform::QuerySystemProxy()); }

ie_proxy_setting::ie_proxy_setting(const tessary::platform::SystemProxySetting& answer) {
  load(answer);
}

void ie_proxy_setting::load(const tessary::platform::SystemProxySetting& answer) {
  std::vector<std::u16string> pieces;
  tessary::SplitString(answer.proxyList, u" ", pieces, false);
  for (const std::u16string& piece : pieces) {
    struct Prefix {
      std::u16string_view text;
      ie_proxy_info* record;
      int32_t unschemedType;
    };
    // The first prefix found in the piece wins. "http=" does not match inside "https=", where an s
    // stands before the equals sign.
    const Prefix prefixes[] = {
        {u"ftp=", &ftp_, kProxyTypeFtp},
        {u"http=", &http_, kProxyTypeHttp},
        {u"socks=", &socks_, kProxyTypeSocks},
        {u"https=", &https_, kProxyTypeHttp},
        {u"gopher=", nullptr, kProxyTypeNone},
    };
    bool prefixed = false;
    for (const Prefix& prefix : prefixes) {
      size_t at = piece.find(prefix.text);
      if (at == std::u16string::npos) continue;
      if (prefix.record != nullptr) {
        Take(piece, at + prefix.text.size(), prefix.unschemedType, *prefix.record);
        if (prefix.record == &socks_ && socks_.type != kProxyTypeNone) socks_.type = kProxyTypeSocks;
      }
      // Set even when the entry was dropped or is for gopher, so the piece is not read again as
      // one without a prefix.
      prefixed = true;
      break;
    }
    if (prefixed) continue;
    ie_proxy_info every = ParseEntry(piece);
    if (every.type == kProxyTypeNone) continue;
    every.type = kProxyTypeHttp;
    // Overwrites what earlier prefixed pieces gave these three; SOCKS keeps its record.
    http_ = ftp_ = https_ = every;
    break;
  }
  // Must follow the loop, where storing an entry replaces the whole record, user and password
  // included.
  AddCredentials(answer.http, http_);
  AddCredentials(answer.https, https_);
  AddCredentials(answer.ftp, ftp_);
  AddCredentials(answer.socks, socks_);
}

}  // namespace qz::win32
