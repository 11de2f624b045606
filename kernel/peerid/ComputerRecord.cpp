/*
 * Turns a computer record into hexadecimal text for the store and back. Writing encodes the three
 * fields as a bencoded dictionary, scrambles it and spells each byte as two digits; reading undoes
 * these steps in reverse order. Text that fails a step gives no record, whereas a missing field
 * only comes back empty.
 */
#include "kernel/peerid/ComputerRecord.h"

#include <cstdint>
#include <sstream>

#include "foundation/util/BencodeVar.h"
#include "kernel/peerid/RecordScrambler.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Takes lower-case digits too, though only upper-case ones are written; -1 marks anything else.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The text under `key`; empty when it is missing or holds no byte string.
std::string StringEntry(const tessary::bencoding::var::Dict& entries, const std::string& key) {
  auto found = entries.find(key);
  const std::string* text = found == entries.end() ? nullptr : found->second.StringValue();
  return text ? *text : std::string();
}

}  // namespace

std::string ComputerRecord::ToStoredText() const {
  tessary::bencoding::var dictionary;
  dictionary["serial"].AssignString(serial);
  dictionary["mac"].AssignString(mac);
  dictionary["hash"].AssignString(hash);
  std::ostringstream plain;
  tessary::bencoding::Encode(plain, dictionary);
  std::string text;
  for (char byte : RecordScrambler::Scramble(plain.str())) {
    // The cast keeps a byte above 0x7F from being shifted as a negative number and indexing before
    // the table.
    text += kHexDigits[static_cast<uint8_t>(byte) >> 4];
    text += kHexDigits[static_cast<uint8_t>(byte) & 0x0F];
  }
  return text;
}

std::optional<ComputerRecord> ComputerRecord::FromStoredText(std::string_view text) {
  // Checked before any decoding, so at most 1024 bytes are ever unscrambled.
  if (text.empty() || text.size() % 2 != 0 || text.size() > kMaxStoredText) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "6A" gives 6 and 10, and 6 << 4 | 10 is 106.
    bytes += static_cast<char>(high << 4 | low);
  }
  std::istringstream plain(RecordScrambler::Unscramble(bytes));
  tessary::bencoding::var value;
  tessary::bencoding::Decode(plain, value);
  const tessary::bencoding::var::Dict* entries = value.DictValue();
  if (plain.fail() || entries == nullptr) return std::nullopt;
  return ComputerRecord{StringEntry(*entries, "serial"), StringEntry(*entries, "mac"),
                        StringEntry(*entries, "hash")};
}
