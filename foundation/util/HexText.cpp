/*
 * Converts bytes to hexadecimal text and back, two digits per byte. Both byte-to-text functions
 * share AppendHexByte, which writes upper case; reading takes either case through DigitValue.
 */
#include "foundation/util/HexText.h"

namespace tessary {

namespace {

constexpr char16_t kDigits[] = u"0123456789ABCDEF";

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

void AppendHexByte(uint8_t byte, std::u16string& text) {
  // High nibble first: 0xAF gives indexes 10 and 15, so "AF".
  text.push_back(kDigits[byte >> 4]);
  text.push_back(kDigits[byte & 0x0F]);
}

std::u16string BytesToHexWString(const uint8_t* bytes, size_t length) {
  std::u16string text;
  if (bytes == nullptr) return text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) AppendHexByte(bytes[i], text);
  return text;
}

std::u16string BytesToHexString(const uint8_t* bytes, size_t length) {
  return BytesToHexWString(bytes, length);
}

int HexStringToBytes(const char16_t* text, size_t length, uint8_t* buffer, size_t capacity) {
  // Zero length passes when both pointers are set, and the result is then 0.
  if (length % 2 != 0 || buffer == nullptr || capacity < length / 2 || text == nullptr) return -1;
  for (size_t i = 0; i < length / 2; ++i) {
    const int high = DigitValue(text[2 * i]);
    const int low = DigitValue(text[2 * i + 1]);
    // Digits are checked pair by pair, so "41G0" fails with 0x41 already in the buffer.
    if (high < 0 || low < 0) return -1;
    buffer[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return static_cast<int>(length / 2);
}

}  // namespace tessary
