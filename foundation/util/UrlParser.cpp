/*
 * Splits URL text into scheme, user, password, host, port and path, and moves these parts to and
 * from the fixed-size fields of a UrlInfoRecord. ParseUrlParts cuts the string into a CParsedUrl;
 * ParseUrl wraps it with null, scheme and capacity checks before filling the record. MakeUrl goes
 * the other way, through BuildUrl and WriteUrlText into the caller's buffer. User and password are
 * stored decoded, while host and path stay as written in the URL.
 */
#include "foundation/util/UrlParser.h"

#include <algorithm>

#include "foundation/util/CodePageDetection.h"
#include "foundation/util/TextConversion.h"
#include "foundation/util/UrlPercentDecoding.h"
#include "foundation/util/UrlResult.h"
#include "foundation/util/UrlScheme.h"

namespace tessary {

namespace {

constexpr uint32_t kMaxPort = 65535;

// Port 0 is refused: a URL with it could not be built back (its text
// would be empty) nor downloaded.
bool ParsePort(const std::u16string& text, uint32_t& port) {
  port = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    port = port * 10 + (c - u'0');
    // Checking after each digit stops a long text before the 32-bit value can wrap: "65536" fails
    // when 6553 becomes 65536.
    if (port > kMaxPort) return false;
  }
  // An empty text passes with port 0, which ParseUrlParts then replaces; "0" and "000" are
  // refused.
  return text.empty() || port != 0;
}

bool CopyField(const std::u16string& text, char16_t* field, uint32_t capacity, uint32_t& length) {
  // The capacity counts characters and no terminator is written, so a text of exactly that size
  // fits and readers must go by the length.
  if (text.size() > capacity) return false;
  std::copy(text.begin(), text.end(), field);
  length = static_cast<uint32_t>(text.size());
  return true;
}

bool ReadField(const char16_t* field, uint32_t length, uint32_t capacity, std::u16string& text) {
  // The length comes from the caller's record, so it is checked before any character of the field
  // is read.
  if (length > capacity) return false;
  text.assign(field, length);
  return true;
}

}  // namespace

std::u16string DecodeUrlPart(const std::u16string& text, uint32_t code_page) {
  if (HasNonAscii(text)) return text;
  const std::string bytes = PercentDecodeAnsi(text);
  // Detection needs the decoded bytes, since the text itself is still plain ASCII such as "%C4%E3"
  // at this point.
  if (code_page == kCodePageUnknown) code_page = DetectCodePage(bytes, kCodePageUnknown);
  return CodePageToWideString(code_page, bytes);
}

bool ParseUrlParts(const std::u16string& text, uint32_t code_page, CParsedUrl& out) {
  out = CParsedUrl{};
  const size_t start = text.find_first_not_of(u" \t");
  if (start == std::u16string::npos) return true;
  const std::u16string url = text.substr(start);
  const size_t marker = url.find(u"://");
  if (marker == std::u16string::npos || marker == 0) return false;
  out.scheme = url.substr(0, marker + 3);
  const size_t authority_start = marker + 3;
  const size_t slash = url.find(u'/', authority_start);
  std::u16string authority = url.substr(authority_start, slash == std::u16string::npos
                                                             ? std::u16string::npos
                                                             : slash - authority_start);
  if (authority.empty()) return false;
  // The last '@' ends the user info, so a password may contain one: "u:p@q@host" gives user "u",
  // password "p@q" and host "host".
  const size_t at = authority.rfind(u'@');
  if (at != std::u16string::npos) {
    const std::u16string user_info = authority.substr(0, at);
    const size_t colon = user_info.find(u':');
    out.user = DecodeUrlPart(user_info.substr(0, colon), code_page);
    if (colon != std::u16string::npos) {
      out.password = DecodeUrlPart(user_info.substr(colon + 1), code_page);
    }
    authority.erase(0, at + 1);
  }
  const size_t colon = authority.find(u':');
  if (colon != std::u16string::npos) {
    const std::u16string port_text = authority.substr(colon + 1);
    if (!ParsePort(port_text, out.port)) return false;
    // "host:" names no port: the scheme's own, so the URL can be built back.
    if (port_text.empty()) out.port = GetDefaultPort(GetUrlSchemeId(out.scheme));
    out.host = authority.substr(0, colon);
  } else {
    out.host = authority;
    // An unknown scheme gets port 80 here and still parses; refusing it is left to ParseUrl.
    out.port = GetDefaultPort(GetUrlSchemeId(out.scheme));
  }
  if (slash == std::u16string::npos) {
    out.path = u"/";
  } else {
    // The fragment is dropped but the query stays in the path: "/a?b=1#c" becomes "/a?b=1".
    const size_t fragment = url.find(u'#', slash);
    out.path = url.substr(slash, fragment == std::u16string::npos ? std::u16string::npos
                                                                  : fragment - slash);
  }
  return true;
}

int ParseUrl(const char16_t* url, uint32_t length, uint32_t code_page, UrlInfoRecord* record) {
  if (url == nullptr || record == nullptr) return kUrlNullArgument;
  CParsedUrl parts;
  if (!ParseUrlParts(std::u16string(url, length), code_page, parts)) return kUrlMalformed;
  // A blank text also ends here, because ParseUrlParts accepts it with an empty scheme.
  if (GetUrlSchemeId(parts.scheme) == kUrlSchemeUnknown) return kUrlUnknownScheme;
  // The fields are copied one after another, so a part that is too long leaves the earlier ones
  // already overwritten; the record counts only with kUrlOk.
  if (!CopyField(parts.scheme, record->scheme, 256, record->schemeLength) ||
      !CopyField(parts.user, record->user, 256, record->userLength) ||
      !CopyField(parts.password, record->password, 256, record->passwordLength) ||
      !CopyField(parts.host, record->host, 256, record->hostLength) ||
      !CopyField(parts.path, record->path, 1024, record->pathLength)) {
    return kUrlDoesNotFit;
  }
  record->port = parts.port;
  record->codePage = code_page;
  return kUrlOk;
}

int MakeUrl(char16_t* out, uint32_t* length, const UrlInfoRecord* record) {
  if (out == nullptr || length == nullptr || record == nullptr) return kUrlNullArgument;
  CParsedUrl parts;
  if (!ReadField(record->scheme, record->schemeLength, 256, parts.scheme) ||
      !ReadField(record->user, record->userLength, 256, parts.user) ||
      !ReadField(record->password, record->passwordLength, 256, parts.password) ||
      !ReadField(record->host, record->hostLength, 256, parts.host) ||
      !ReadField(record->path, record->pathLength, 1024, parts.path)) {
    return kUrlDoesNotFit;
  }
  parts.port = record->port;
  return WriteUrlText(parts.BuildUrl(), out, length);
}

}  // namespace tessary
