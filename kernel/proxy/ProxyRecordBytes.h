#pragma once

// Little-endian fields of the stored proxy records. The reader checks every
// length against what remains before it takes anything, so a length near
// 2^32 in a damaged record cannot wrap past the end. Any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace QzTessary {

void AppendU16(std::vector<uint8_t>& out, uint16_t value);
void AppendU32(std::vector<uint8_t>& out, uint32_t value);
void AppendBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);
void AppendText(std::vector<uint8_t>& out, std::string_view text);

class ProxyRecordReader {
 public:
  explicit ProxyRecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Each answers false, consuming nothing, when the bytes are not there.
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);
  bool ReadBytes(size_t length, std::span<const uint8_t>& bytes);

  size_t Consumed() const { return offset_; }
  size_t Remaining() const { return bytes_.size() - offset_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t offset_ = 0;
};

}  // namespace QzTessary
