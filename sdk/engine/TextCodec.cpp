/*
 * Converts text between encodings and formats bytes: both UTF-16 overloads end in one codec call,
 * while Utf8ToAnsi drives iconv in its own recovery loop.
 */
#include "sdk/engine/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>

#include "utf8/Utf8Codec.h"

namespace brevix {

std::string ToUtf8(const char16_t* text) {
  return text == nullptr ? std::string() : ToUtf8(std::u16string_view(text));
}

std::string ToUtf8(std::u16string_view text) { return tessary::utf8::Utf16ToUtf8(text); }

std::string Utf8ToAnsi(std::string_view text) {
  iconv_t converter = iconv_open("CP936//TRANSLIT", "UTF-8");
  // Without a converter the caller gets the UTF-8 bytes unchanged.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out(text.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* put = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    // On failure iconv leaves `in` and `put` just past what it converted, so the next round
    // resumes there.
    if (iconv(converter, &in, &inLeft, &put, &outLeft) != static_cast<size_t>(-1)) break;
    if (outLeft == 0) break;
    // A character the page lacks: skip its bytes and put '?' in its place.
    *put++ = '?';
    --outLeft;
    // Steps over the first byte, then its continuation bytes (10xxxxxx): a three-byte character
    // yields one '?'.
    do {
      ++in;
      --inLeft;
    } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
  }
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

std::string HexUpper(const uint8_t* bytes, size_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 0; bytes != nullptr && i < length; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xF];
  }
  return hex;
}

void CopyToField(char* field, size_t capacity, std::string_view text) {
  // `capacity` must be at least 1; with 8, at most 7 bytes are copied.
  size_t length = std::min(text.size(), capacity - 1);
  text.copy(field, length);
  field[length] = '\0';
}

}  // namespace brevix
