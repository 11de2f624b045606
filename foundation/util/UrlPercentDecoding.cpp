/*
 * Turns percent-encoded text into raw bytes and leaves their meaning in a code page to the caller.
 * Wide text is narrowed to ANSI first and then decoded byte by byte.
 */
#include "foundation/util/UrlPercentDecoding.h"

#include <algorithm>

#include "foundation/util/CorvaneLinkCodec.h"
#include "foundation/util/TextConversion.h"

namespace tessary {

bool HasNonAscii(const std::u16string& text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; });
}

std::string PercentDecodeBytes(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Both digits must be present, so "%4" at the end and "%zz" are copied unchanged, while "%41"
    // gives 4 * 16 + 1 = 65, an 'A'.
    if (bytes[i] == '%' && i + 2 < bytes.size() && IsHexDigit(bytes[i + 1]) &&
        IsHexDigit(bytes[i + 2])) {
      out += static_cast<char>(HexDigitValue(bytes[i + 1]) * 16 + HexDigitValue(bytes[i + 2]));
      // The decoded byte is not looked at again, so "%2541" yields "%41".
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

std::string PercentDecodeAnsi(const std::u16string& text) {
  std::string narrow;
  WideToAnsi(text.data(), text.size(), narrow);
  return PercentDecodeBytes(narrow);
}

}  // namespace tessary
