/*
 * Packs a file's identity into the fid parameter of a link and unpacks it again. Making and
 * parsing share one 48-byte layout: CID in bytes 0 to 19, the size in 20 to 27 with its lowest
 * byte first, GCID in 28 to 47; a change on one side must be matched on the other.
 * MakeIssueServerLink also needs the salt setting for the tid digest, whereas ParseIssueServerLink
 * takes the identity from fid alone and needs no setting.
 */
#include "tasktypes/p2sp/IssueServerLink.h"

#include <mbedtls/md5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/util/Base64Text.h"
#include "foundation/util/HexText.h"
#include "foundation/util/SplitString.h"
#include "foundation/util/TextConversion.h"
#include "platform/settings/Settings.h"

namespace tessary {

namespace {

constexpr char kLinkAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-";
constexpr size_t kIdentitySize = 48;
constexpr size_t kSaltSize = 12;

std::optional<std::array<uint8_t, kSaltSize>> ReadSalt() {
  const auto text = platform::ReadSetting("ISSUE_SERVER_SALT");
  if (!text) return std::nullopt;
  const std::u16string digits = Utf8ToWideString(*text);
  std::array<uint8_t, kSaltSize> salt{};
  // The length is tested first so that exactly 24 digits reach the converter, enough to fill all
  // 12 bytes; a shorter value would leave zeros at the end of the salt.
  if (digits.size() != 2 * kSaltSize ||
      HexStringToBytes(digits.data(), digits.size(), salt.data(), salt.size()) < 0) {
    return std::nullopt;
  }
  return salt;
}

bool IsSchemeUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'+' || c == u'-' || c == u'.';
}

// A host that already starts with a scheme, in any case, keeps it: only
// "http://" written in lower case would, and "https://h" would become
// "http://https://h".
std::u16string WithScheme(const std::u16string& host) {
  const size_t marker = host.find(u"://");
  const bool has_scheme = marker != std::u16string::npos && marker > 0 &&
                          std::all_of(host.begin(), host.begin() + marker, IsSchemeUnit);
  return has_scheme ? host : u"http://" + host;
}

// Digests 16 bytes: salt bytes 0 to 3, the low 32 bits of the size with the lowest byte first,
// then salt bytes 4 to 11. A size of 0x01020304 puts 04 03 02 01 in the middle.
std::u16string TidDigest(const std::array<uint8_t, kSaltSize>& salt, uint64_t file_size) {
  uint8_t block[16];
  std::memcpy(block, salt.data(), 4);
  for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<uint8_t>(file_size >> (8 * i));
  std::memcpy(block + 8, salt.data() + 4, 8);
  uint8_t digest[16];
  mbedtls_md5_ret(block, sizeof(block), digest);
  return BytesToHexString(digest, sizeof(digest));
}

// Undoes the link alphabet before the ordinary base64 decoder sees the text. `identity` is written
// only once the length matched, so it holds either a whole identity or what it held before.
bool DecodeFid(const std::u16string& value, uint8_t* identity) {
  std::u16string text = value;
  std::replace(text.begin(), text.end(), u'-', u'/');
  std::replace(text.begin(), text.end(), u'*', u'+');
  std::string bytes;
  if (!Base64DecodeWide(text, bytes) || bytes.size() != kIdentitySize) return false;
  std::memcpy(identity, bytes.data(), kIdentitySize);
  return true;
}

}  // namespace

void EncodeLinkBase64(char* out, const uint8_t* bytes, size_t count) {
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    // Three bytes form a 24-bit group, read from the top as four 6-bit indexes: 4D 61 6E gives 19,
    // 22, 5, 46, hence "TWFu".
    const uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) *out++ = kLinkAlphabet[(group >> shift) & 0x3F];
  }
  if (count - i == 1) {
    // One leftover byte fills 8 of the 12 bits behind two characters, the rest being zero: 4D
    // gives "TQ==".
    const uint32_t group = bytes[i] << 16;
    *out++ = kLinkAlphabet[(group >> 18) & 0x3F];
    *out++ = kLinkAlphabet[(group >> 12) & 0x3F];
    *out++ = '=';
    *out++ = '=';
  } else if (count - i == 2) {
    const uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8;
    *out++ = kLinkAlphabet[(group >> 18) & 0x3F];
    *out++ = kLinkAlphabet[(group >> 12) & 0x3F];
    *out++ = kLinkAlphabet[(group >> 6) & 0x3F];
    *out++ = '=';
  }
  *out = '\0';
}

BOOL MakeIssueServerLink(const char16_t* host, const char16_t* path, const uint8_t* cid,
                         uint64_t file_size, const uint8_t* gcid, int32_t source_id,
                         std::u16string& link) {
  link.clear();
  if (cid == nullptr || gcid == nullptr || file_size == 0) return FALSE;
  const auto salt = ReadSalt();
  if (!salt) return FALSE;
  std::u16string server;
  // The caller's host wins; the setting is read only when that host is null or empty.
  if (host != nullptr && *host != u'\0') {
    server = host;
  } else if (auto fallback = platform::ReadSetting("ISSUE_SERVER_HOST")) {
    server = Utf8ToWideString(*fallback);
  }
  if (server.empty()) return FALSE;
  uint8_t identity[kIdentitySize];
  std::memcpy(identity, cid, 20);
  for (int i = 0; i < 8; ++i) identity[20 + i] = static_cast<uint8_t>(file_size >> (8 * i));
  std::memcpy(identity + 28, gcid, 20);
  // 48 bytes encode to exactly 64 characters with no '=', plus the terminator, which the link
  // leaves out by stopping at fid + 64.
  char fid[65];
  EncodeLinkBase64(fid, identity, sizeof(identity));
  const std::string source = std::to_string(source_id);
  link = WithScheme(server) + u"/" + (path != nullptr && *path != u'\0' ? path : u"download") +
         u"?fid=" + std::u16string(fid, fid + 64) + u"&mid=666&threshold=150&tid=" +
         TidDigest(*salt, file_size) + u"&srcid=" + std::u16string(source.begin(), source.end()) +
         u"&verno=1";
  return TRUE;
}

BOOL ParseIssueServerLink(const std::u16string& url, std::u16string& host, std::u16string& path,
                          uint8_t* cid, uint64_t& file_size, uint8_t* gcid) {
  std::vector<std::u16string> pieces;
  if (SplitString(url, u"?", pieces, false) != 2) return FALSE;
  const size_t slash = pieces[0].rfind(u'/');
  if (slash == std::u16string::npos || slash < 2 || pieces[0][slash - 1] == u':') return FALSE;
  std::vector<std::u16string> parameters;
  SplitString(pieces[1], u"&", parameters, false);
  uint8_t identity[kIdentitySize];
  // The first fid that decodes ends the search; one that does not decode is passed over, and a
  // later one can still match.
  const bool found = std::any_of(parameters.begin(), parameters.end(), [&](const auto& p) {
    return p.rfind(u"fid=", 0) == 0 && DecodeFid(p.substr(4), identity);
  });
  if (!found) {
    // This failure clears the outputs, whereas the two earlier returns leave the caller's values
    // as they were.
    host.clear();
    path.clear();
    std::memset(cid, 0, 20);
    std::memset(gcid, 0, 20);
    file_size = 0;
    return FALSE;
  }
  host = pieces[0].substr(0, slash);
  path = pieces[0].substr(slash + 1);
  std::memcpy(cid, identity, 20);
  file_size = 0;
  // Starts at the highest byte, 27, and shifts down to 20, so stored bytes 02 01 00 ... come back
  // as 0x0102.
  for (int i = 7; i >= 0; --i) file_size = file_size << 8 | identity[20 + i];
  std::memcpy(gcid, identity + 28, 20);
  return TRUE;
}

BOOL IsIssueServerLink(const std::u16string& url) {
  std::u16string host;
  std::u16string path;
  uint8_t cid[20];
  uint8_t gcid[20];
  uint64_t size = 0;
  return ParseIssueServerLink(url, host, path, cid, size, gcid);
}

}  // namespace tessary
