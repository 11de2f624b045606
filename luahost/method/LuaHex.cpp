/*
 * Converts between hexadecimal text and bytes. The decoder and the validator share one digit
 * lookup, so they accept the same characters.
 */
#include "luahost/method/LuaHex.h"

namespace tessary::luahost {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int LuaHexToBytes(const char* text, int length, BYTE* output, size_t capacity) {
  if (length < 0 || length % 2 != 0 || output == nullptr || capacity < static_cast<size_t>(length) / 2) return -1;
  // Null text is accepted only with length 0, which decodes to 0 bytes.
  if (length > 0 && text == nullptr) return -1;
  for (int i = 0; i < length; i += 2) {
    const int high = DigitValue(text[i]);
    const int low = DigitValue(text[i + 1]);
    if (high < 0 || low < 0) return -1;
    // The first digit is the high half: "7f" gives 7 * 16 + 15 = 127.
    output[i / 2] = static_cast<BYTE>(high << 4 | low);
  }
  return length / 2;
}

bool IsHexText(const char* text, size_t length) {
  if (text == nullptr || length == 0 || length % 2 != 0) return false;
  for (size_t i = 0; i < length; ++i) {
    if (DigitValue(text[i]) < 0) return false;
  }
  return true;
}

std::string LuaBytesToHex(const BYTE* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  if (bytes == nullptr) return text;
  text.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    // BYTE is unsigned, so the shift leaves 0 to 15, an index inside kDigits for every byte value.
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace tessary::luahost
