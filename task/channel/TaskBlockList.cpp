/*
 * Converts a block list to and from its stored bytes. Numbers are taken apart and put together
 * byte by byte, so the machine's byte order and alignment play no part. Only reading checks the
 * blocks; writing stores them as given.
 */
#include "task/channel/TaskBlockList.h"

namespace QzTessary {

namespace {

uint64_t ReadLittleEndian(const uint8_t* bytes, size_t width) {
  uint64_t value = 0;
  // Goes from the highest byte down: bytes 0x34, 0x12 give 0x1234.
  for (size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

void AppendLittleEndian(std::vector<uint8_t>& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<TaskBlockItem> ReadTaskBlockList(std::span<const uint8_t> blob) {
  std::vector<TaskBlockItem> blocks;
  blocks.reserve(blob.size() / kTaskBlockRecordSize);
  // A blob of 50 bytes yields two records and leaves 2 bytes unread.
  for (size_t offset = 0; offset + kTaskBlockRecordSize <= blob.size(); offset += kTaskBlockRecordSize) {
    const uint8_t* record = blob.data() + offset;
    TaskBlockItem block{ReadLittleEndian(record, 8), ReadLittleEndian(record + 8, 8),
                        static_cast<uint32_t>(ReadLittleEndian(record + 16, 4))};
    // Discards the blocks already read too, so callers get a whole list or an empty one.
    if (block.channel >= kTaskChannelCount || block.end <= block.begin) return {};
    blocks.push_back(block);
  }
  return blocks;
}

std::vector<uint8_t> WriteTaskBlockList(std::span<const TaskBlockItem> blocks) {
  std::vector<uint8_t> blob;
  blob.reserve(blocks.size() * kTaskBlockRecordSize);
  for (const TaskBlockItem& block : blocks) {
    AppendLittleEndian(blob, block.begin, 8);
    AppendLittleEndian(blob, block.end, 8);
    AppendLittleEndian(blob, block.channel, 4);
    // The padding brings each record to 8 + 8 + 4 + 4 = 24 bytes, the step the reader uses.
    AppendLittleEndian(blob, 0, 4);
  }
  return blob;
}

}  // namespace QzTessary
