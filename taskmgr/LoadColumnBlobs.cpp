/*
 * Decodes stored blob columns into hashes, number lists and sums; BlobColumn supplies a view that
 * does not own its bytes, and the readers walk it within its size.
 */
#include "taskmgr/LoadColumnBlobs.h"

#include <algorithm>

#include "task/channel/TaskBlockList.h"

namespace QzTessary {

namespace {

// `count` bytes (at most 8) at `bytes`, little-endian.
uint64_t ReadLittleEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  // Each byte is widened before the shift, which can reach 56 bits. The bytes 34 12 (hex) give
  // 0x1234.
  for (size_t index = 0; index < count; ++index) value |= uint64_t{bytes[index]} << (8 * index);
  return value;
}

}  // namespace

std::span<const uint8_t> BlobColumn(const QzGlobal::CStorageValueVector& row, size_t column) {
  const QzGlobal::CStorageValue* value = row.Get(column);
  if (value == nullptr) return {};
  size_t size = 0;
  const uint8_t* bytes = value->GetBlob(&size);
  if (bytes == nullptr) return {};
  return {bytes, size};
}

std::optional<tessary::CHash20> ReadContentHash(std::span<const uint8_t> blob) {
  if (blob.size() < 20) return std::nullopt;
  return tessary::CHash20(blob.data(), blob.size());
}

std::vector<uint64_t> ReadSubTaskOrder(std::span<const uint8_t> blob) {
  std::vector<uint64_t> ids;
  // Rounds up to count a short tail: 20 bytes reserve 3 ids, the last one read from 4 bytes.
  ids.reserve((blob.size() + 7) / 8);
  for (size_t offset = 0; offset < blob.size(); offset += 8)
    ids.push_back(ReadLittleEndian(blob.data() + offset, std::min<size_t>(8, blob.size() - offset)));
  return ids;
}

std::vector<uint32_t> ReadDownloadFileOrder(std::span<const uint8_t> blob) {
  std::vector<uint32_t> entries;
  entries.reserve(blob.size() / 4);
  // With 10 bytes, entries are read at 0 and 4; at 8 the test 12 <= 10 ends the walk.
  for (size_t offset = 0; offset + 4 <= blob.size(); offset += 4)
    entries.push_back(static_cast<uint32_t>(ReadLittleEndian(blob.data() + offset, 4)));
  return entries;
}

BlockChannelSums SumBlocksByChannel(std::span<const uint8_t> blob) {
  BlockChannelSums sums{};
  // Indexing needs channels 0 to 6 and the subtraction needs end above begin; both are
  // preconditions on what ReadTaskBlockList returns.
  for (const TaskBlockItem& block : ReadTaskBlockList(blob)) sums[block.channel] += block.end - block.begin;
  return sums;
}

}  // namespace QzTessary
