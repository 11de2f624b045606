/*
 * Appends integers and raw bytes to a record and reads them back in the same order. Both integer
 * readers go through ReadBytes, the one place that checks the length and moves the offset.
 */
#include "kernel/proxy/ProxyRecordBytes.h"

namespace QzTessary {

void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  // Low byte first: 8080 (0x1F90) is stored as 90 1F.
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendText(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

bool ProxyRecordReader::ReadU16(uint16_t& value) {
  std::span<const uint8_t> bytes;
  if (!ReadBytes(2, bytes)) return false;
  value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool ProxyRecordReader::ReadU32(uint32_t& value) {
  std::span<const uint8_t> bytes;
  if (!ReadBytes(4, bytes)) return false;
  value = 0;
  // Starts at the highest byte, so 26 00 00 00 gives 0x26.
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[i];
  return true;
}

bool ProxyRecordReader::ReadBytes(size_t length, std::span<const uint8_t>& bytes) {
  if (length > Remaining()) return false;
  // A view, not a copy: it is valid only as long as the buffer given to the reader.
  bytes = bytes_.subspan(offset_, length);
  offset_ += length;
  return true;
}

}  // namespace QzTessary
