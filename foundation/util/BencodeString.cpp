/*
 * Converts between UTF-16 text held in memory and a byte-counted UTF-8 encoding.
 */
#include "foundation/util/BencodeString.h"

#include "foundation/util/TextConversion.h"

namespace tessary::QzCommon {

int64_t CBencodeString::Parse(const char* data, size_t length) {
  if (data == nullptr) return -1;
  size_t pos = 0;
  uint64_t count = 0;
  for (; pos < length && data[pos] != ':'; ++pos) {
    if (data[pos] < '0' || data[pos] > '9') return -1;
    count = count * 10 + static_cast<uint64_t>(data[pos] - '0');
    if (count > length) return -1;  // more than the whole input: no need to read on
  }
  // Needs a digit, a colon and enough bytes after it; testing pos first keeps the subtraction from
  // wrapping. For 3:abc, pos is 1 and 3 bytes remain, so it passes.
  if (pos == 0 || pos >= length || count > length - pos - 1) return -1;
  Utf8ToWide(data + pos + 1, static_cast<size_t>(count), text_);
  return static_cast<int64_t>(pos + 1 + count);
}

size_t CBencodeString::Serialize(std::string& out) const {
  // Converted before measuring, because the prefix counts UTF-8 bytes, not UTF-16 units.
  const std::string bytes = WideToUtf8String(text_);
  const std::string text = std::to_string(bytes.size()) + ":" + bytes;
  out += text;
  return text.size();
}

}  // namespace tessary::QzCommon
