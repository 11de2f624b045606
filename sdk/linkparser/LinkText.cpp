/*
 * Decodes the percent escapes, hex and decimal numbers found in links, and turns names into single
 * file name components. Malformed percent escapes stay as written, while bad hex or decimal text
 * is refused as a whole. SafeComponent replaces separators and control units first, then lets
 * FitComponent shorten the result to the UTF-8 byte limit, measured by code point so that no
 * surrogate pair is split.
 */
#include "sdk/linkparser/LinkText.h"

#include <limits>
#include <utility>

namespace morvale {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present and hex, otherwise the % is copied as it is: %41 gives A, while
    // %4 and %zz stay. Decoded output is not scanned again, so %2541 becomes %41.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else if (plus_is_space && text[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool DecodeHex(std::string_view text, uint8_t* out, size_t size) {
  // The length must match exactly, but a bad digit further on is found only after earlier bytes
  // have been written to out.
  if (text.size() != 2 * size) return false;
  for (size_t i = 0; i < size; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

std::optional<uint64_t> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

namespace {

// UTF-8 bytes and UTF-16 units of the code point at `i`; a lone surrogate
// counts as the three bytes of the character that replaces it.
std::pair<size_t, size_t> CodePointAt(std::u16string_view text, size_t i) {
  const char16_t unit = text[i];
  if (unit < 0x80) return {1, 1};
  if (unit < 0x800) return {2, 1};
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    return {4, 2};
  }
  return {3, 1};
}

size_t Utf8Length(std::u16string_view text) {
  size_t bytes = 0;
  for (size_t i = 0; i < text.size();) {
    const auto [width, units] = CodePointAt(text, i);
    bytes += width;
    i += units;
  }
  return bytes;
}

// The longest start of `text` that takes at most `budget` bytes in UTF-8.
std::u16string_view CutToUtf8Bytes(std::u16string_view text, size_t budget) {
  size_t i = 0;
  while (i < text.size()) {
    const auto [width, units] = CodePointAt(text, i);
    if (width > budget) break;
    budget -= width;
    i += units;
  }
  return text.substr(0, i);
}

}  // namespace

std::u16string SafeComponent(std::u16string component) {
  bool dots_only = true;
  for (char16_t& c : component) {
    if (c < 0x20 || c == u'/' || c == u'\\') c = u'_';
    if (c != u'.') dots_only = false;
  }
  // An empty name ends here too, since the loop never cleared the flag. Left alone, . and .. would
  // name folders.
  if (dots_only) return u"_";
  return FitComponent(component);
}

std::u16string FitComponent(std::u16string_view name, std::u16string_view insert) {
  size_t dot = name.rfind(u'.');
  // A leading dot belongs to the stem, so .profile has no extension. With the insert (1), a.txt
  // becomes a(1).txt.
  if (dot == std::u16string_view::npos || dot == 0) dot = name.size();
  std::u16string_view stem = name.substr(0, dot);
  std::u16string tail(insert);
  tail += name.substr(dot);
  // Room for one code point of the stem at least.
  if (Utf8Length(tail) + 4 > kMaxComponentBytes) {
    // When the extension leaves less than four bytes, the widest code point, it counts as ordinary
    // name text and may be cut; only the insert is kept whole.
    stem = name;
    tail = insert;
  }
  std::u16string fitted(CutToUtf8Bytes(stem, kMaxComponentBytes - Utf8Length(tail)));
  return fitted + tail;
}

}  // namespace morvale
