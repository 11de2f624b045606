/*
 * Makes and checks the base-36 suffix of a peer id and picks its last character from a table.
 */
#include "kernel/peerid/PeerIdText.h"

#include <algorithm>
#include <bit>

namespace {

char Base36Digit(uint32_t digit) {
  return static_cast<char>(digit < 10 ? '0' + digit : 'A' + (digit - 10));
}

uint32_t SerialDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 10);
  return 13;
}

}  // namespace

std::string Base36Suffix(uint32_t value) {
  // The largest remainder, 46654, gives "YZZ", so "ZZZ" never comes out of here.
  value %= 46655;  // not 46656: the stored suffixes were made this way
  std::string text;
  for (int i = 0; i < 3; ++i) {
    text += Base36Digit(value % 36);
    value /= 36;
  }
  return text;
}

std::string DeriveSuffix(std::string_view serial) {
  if (serial.empty()) return {};
  uint32_t h = 0;
  // "A1" gives 10, then 10 * 36 + 1 = 361; adding 1 makes 362, which is written "2A0". The added 1
  // keeps the value within 1 to 46654, so "000" never results.
  for (char c : serial) h = (h * 36 + SerialDigit(c)) % 46654;
  return Base36Suffix(h + 1);
}

bool IsSuffixText(std::string_view text) {
  return text.size() == 3 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
         });
}

char FinalPeerIdCharacter(uint32_t flags) {
  static constexpr char kAlphabet[] = "12345689ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The bit width runs from 0 to 32 and the table has 34 characters, so no flags value reaches
  // past it: 0 gives '1', and 0x800000 is 24 bits long and gives 'Q'.
  return kAlphabet[std::bit_width(flags)];
}
