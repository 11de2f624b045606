#pragma once

// A task's block list: which byte ranges arrived through which channel, and
// its stored form (TaskBase.BlockInfo): the 24-byte records one after
// another, little-endian {u64 begin, u64 end, u32 channel, u32 padding},
// with no header. A stored list is outside input.
//
// Threads: any.

#include <cstdint>
#include <span>
#include <vector>

namespace QzTessary {

inline constexpr uint32_t kTaskChannelCount = 7;
inline constexpr size_t kTaskBlockRecordSize = 24;

struct TaskBlockItem {
  uint64_t begin = 0;
  uint64_t end = 0;  // the byte after the block, above begin
  uint32_t channel = 0;  // 0 to 6

  bool operator==(const TaskBlockItem&) const = default;
};

// The blocks of a stored list. One record on a channel above 6 or with its
// end not above its begin drops the whole list; a tail shorter than a record
// is not read.
std::vector<TaskBlockItem> ReadTaskBlockList(std::span<const uint8_t> blob);

std::vector<uint8_t> WriteTaskBlockList(std::span<const TaskBlockItem> blocks);

}  // namespace QzTessary
