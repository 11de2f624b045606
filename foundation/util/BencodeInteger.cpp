/*
 * Reads and writes a decimal integer between i and e, building the magnitude unsigned and applying
 * the sign last.
 */
#include "foundation/util/BencodeInteger.h"

#include <limits>

namespace tessary::QzCommon {

int64_t CBencodeInteger::Parse(const char* data, size_t length) {
  if (data == nullptr || length < 2 || data[0] != 'i') return -1;
  size_t pos = 1;
  const bool negative = data[pos] == '-';
  if (negative) ++pos;
  const uint64_t limit =
      negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t magnitude = 0;
  for (; pos < length && data[pos] != 'e'; ++pos) {
    if (data[pos] < '0' || data[pos] > '9') return -1;
    const auto digit = static_cast<uint64_t>(data[pos] - '0');
    // Checked before multiplying, so nothing wraps: for a positive number at 922337203685477580,
    // digit 7 still fits and digit 8 is refused.
    if (magnitude > (limit - digit) / 10) return -1;
    magnitude = magnitude * 10 + digit;
  }
  if (pos >= length) return -1;
  // Unsigned negation also covers a magnitude of 2^63, which becomes INT64_MIN.
  value_ = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(pos + 1);
}

size_t CBencodeInteger::Serialize(std::string& out) const {
  const std::string text = "i" + std::to_string(value_) + "e";
  out += text;
  return text.size();
}

}  // namespace tessary::QzCommon
