/*
 * Converts between UTF-16 and UTF-8 one code point at a time. Both readers of UTF-8 step through
 * the input by the length DecodeOne returns, so the check and the conversion agree on what is
 * ill-formed. The conversions put a replacement for what they cannot decode and carry on, while
 * the checks stop at the first fault.
 */
#include "utf8/Utf8Codec.h"

#include <cstddef>

namespace tessary::utf8 {
namespace {

// Lies above every code point DecodeOne can build, so a U+FFFD properly encoded in the input is
// not taken for an error.
constexpr char32_t kInvalid = 0xFFFFFFFF;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes the sequence at `s[0]`; returns the bytes it takes (at least one)
// and the code point, or kInvalid for an ill-formed maximal subpart.
size_t DecodeOne(const unsigned char* s, size_t n, char32_t& code_point) {
  // Read without a look at `n`, so callers must pass at least one byte.
  unsigned char lead = s[0];
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  size_t trail_count;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail_count = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail_count = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail_count = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    code_point = kInvalid;
    return 1;
  }
  size_t used = 1;
  for (size_t k = 0; k < trail_count; ++k, ++used) {
    // The byte that does not fit is left for the next call: E4 B8 62 returns 2, and 62 is then
    // read as "b". ED A0 80 fails at A0 and returns 1, so it ends as three replacements.
    if (used >= n || s[used] < low || s[used] > high) {
      code_point = kInvalid;
      return used;
    }
    code_point = (code_point << 6) | (s[used] & 0x3F);
    // Only the first trail byte has a narrowed range.
    low = 0x80;
    high = 0xBF;
  }
  return used;
}

// Encodes a surrogate like any other value, so the caller must have replaced lone ones.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = text[i++];
    if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacementCharacter;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  // Enough for any input, as no sequence gives more units than it has bytes.
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    char32_t c;
    i += DecodeOne(s + i, bytes.size() - i, c);
    if (c == kInvalid) {
      out += kReplacementCharacter;
    } else if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

bool IsWellFormedUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    char32_t c;
    i += DecodeOne(s + i, bytes.size() - i, c);
    if (c == kInvalid) return false;
  }
  return true;
}

bool IsWellFormedUtf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace tessary::utf8
