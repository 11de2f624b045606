#pragma once

// The blob columns of the load statements that several task types read:
// content hashes (Cid, Gcid, ResourceQueryCid), a group's sub-task order, a
// Bt task's download-file order and the per-channel sums of a block list.
// Stored blobs are outside input: every walk stays inside the blob.
//
// Threads: any.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/storage/StorageValueVector.h"
#include "foundation/util/CHash20.h"

namespace QzTessary {

// The bytes of a blob column; empty for null, a missing column or no bytes.
std::span<const uint8_t> BlobColumn(const QzGlobal::CStorageValueVector& row, size_t column);

// The first 20 bytes as a hash; none for a blob shorter than 20 bytes, which
// leaves the field as it was.
std::optional<tessary::CHash20> ReadContentHash(std::span<const uint8_t> blob);

// Little-endian u64 ids, 8 bytes each; a shorter tail forms one more id from
// its bytes.
std::vector<uint64_t> ReadSubTaskOrder(std::span<const uint8_t> blob);

// Little-endian u32 entries; a tail of fewer than 4 bytes is no entry.
std::vector<uint32_t> ReadDownloadFileOrder(std::span<const uint8_t> blob);

inline constexpr size_t kBlockChannelCount = 7;
using BlockChannelSums = std::array<uint64_t, kBlockChannelCount>;

// Per channel 0 to 6, the lengths (end - begin) of the blob's 24-byte block
// records {u64 begin, u64 end, u32 channel, u32 reserved}, little-endian. A
// record on a channel above 6 or whose end is not above its begin makes all
// sums 0; a tail shorter than a record is not read.
BlockChannelSums SumBlocksByChannel(std::span<const uint8_t> blob);

}  // namespace QzTessary
