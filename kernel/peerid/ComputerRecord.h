#pragma once

// The identity a peer id was built from, as the store keeps it: a bencoded
// dictionary {"hash", "mac", "serial"}, scrambled byte by byte and written as
// upper-case hexadecimal text. The store lies in a folder every user of the
// machine can write: reading is bounded, and the caller checks what it takes
// from a record. Any thread.

#include <optional>
#include <string>
#include <string_view>

struct ComputerRecord {
  std::string serial;
  std::string mac;
  std::string hash;

  std::string ToStoredText() const;
  // Nothing for text that is not hexadecimal pairs of a whole record.
  static std::optional<ComputerRecord> FromStoredText(std::string_view text);

  // The most stored text a record is read from.
  static constexpr size_t kMaxStoredText = 2048;
};
