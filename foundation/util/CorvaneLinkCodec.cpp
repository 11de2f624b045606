#include "foundation/util/CorvaneLinkCodec.h"

#include <cstring>

#include "foundation/util/Base64Text.h"
#include "foundation/util/LastErrorCode.h"
#include "foundation/util/TextConversion.h"

namespace tessary {

namespace {

// sizeof counts the terminator, hence the minus one: 10 characters.
constexpr size_t kPrefixLength = sizeof(kCorvanePrefix) - 1;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first `count` characters equal without regard to ASCII case; stops
// at the end of either text.
bool EqualIgnoreCase(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    // Both texts ended together. A text that ends first already differs at its terminator, so
    // nothing beyond it is read.
    if (a[i] == '\0') return true;
  }
  return true;
}

}  // namespace

std::string EncodeCorvanePrivateUrl(const char* payload) {
  if (payload == nullptr || *payload == '\0') {
    SetLastErrorCode(kUtilErrorBadArgument);
    return {};
  }
  std::string text;
  // The payload counts up to its first zero byte: "abc" is encoded as "AAabcZZ".
  Base64Encode("AA" + std::string(payload) + "ZZ", text);
  return kCorvanePrefix + text;
}

std::u16string EncodeCorvanePrivateUrlWide(const char* payload) {
  const std::string link = EncodeCorvanePrivateUrl(payload);
  std::u16string wide;
  AnsiToWide(link.data(), link.size(), wide);
  return wide;
}

BOOL IsCorvanePrivateUrlNarrow(const char* text) {
  if (text == nullptr || std::strlen(text) <= kPrefixLength) return FALSE;
  return EqualIgnoreCase(text, kCorvanePrefix, kPrefixLength) ? TRUE : FALSE;
}

std::string DecodeCorvanePrivateUrl(const char* link) {
  if (!IsCorvanePrivateUrlNarrow(link)) return {};
  std::string rest(link + kPrefixLength);
  // One trailing slash goes before the escapes are resolved, so a final "%2F" survives as a base64
  // '/'.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  // Escapes that links pick up in transit.
  rest = ReplaceSubstring(rest.c_str(), "%2B", "+", TRUE);
  rest = ReplaceSubstring(rest.c_str(), "%3D", "=", TRUE);
  rest = ReplaceSubstring(rest.c_str(), "%2F", "/", TRUE);
  std::string bytes;
  // The leading "AA" is required, unlike the end marker, which is looked for more leniently below.
  if (!Base64Decode(rest, bytes) || bytes.size() < 2 || bytes.compare(0, 2, "AA") != 0) return {};
  bytes.erase(0, 2);
  const size_t n = bytes.size();
  if (n >= 2 && bytes.compare(n - 2, 2, "ZZ") == 0) {
    return PercentDecodePrintable(bytes.substr(0, n - 2));
  }
  // Accepts one extra byte after the end marker: "abcZZx" gives "abc".
  if (n >= 3 && bytes[n - 2] == 'Z' && bytes[n - 3] == 'Z') {
    return PercentDecodePrintable(bytes.substr(0, n - 3));
  }
  // With no end marker the bytes are returned as they are, and their percent escapes stay
  // unresolved.
  return bytes;
}

std::string DecodeCorvanePrivateUrlWide(const char16_t* link) {
  if (link == nullptr || *link == u'\0') return {};
  std::string narrow;
  WideToAnsi(link, std::char_traits<char16_t>::length(link), narrow);
  return DecodeCorvanePrivateUrl(narrow.c_str());
}

std::string ReplaceSubstring(const char* text, const char* from, const char* to,
                             BOOL ignore_case) {
  if (text == nullptr || from == nullptr || to == nullptr) return {};
  const size_t from_length = std::strlen(from);
  // An empty search text would match everywhere without moving forward, and the loop below would
  // not end.
  if (from_length == 0) return text;
  std::string out;
  for (const char* p = text; *p != '\0';) {
    const bool match = ignore_case ? EqualIgnoreCase(p, from, from_length)
                                   : std::strncmp(p, from, from_length) == 0;
    if (match) {
      out += to;
      // Scanning resumes after the match, so the inserted text is not searched again.
      p += from_length;
    } else {
      out += *p++;
    }
  }
  return out;
}

std::string PercentDecodePrintable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
        IsHexDigit(text[i + 2])) {
      const int value = HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]);
      // "%41" becomes 'A', while "%0A" and "%C4" stay as text. The loop then moves past the
      // escape, so "%2541" becomes "%41" and is not decoded a second time.
      if (value >= 0x20 && value <= 0x7E) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

BOOL IsHexDigit(char c) { return HexDigitValue(c) >= 0 ? TRUE : FALSE; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::u16string ToDecimalWide(uint32_t value) {
  const std::string text = std::to_string(value);
  // Decimal digits are ASCII, so widening each character gives the right code unit.
  return std::u16string(text.begin(), text.end());
}

}  // namespace tessary
