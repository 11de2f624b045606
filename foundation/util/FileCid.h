#pragma once

// The content id (CID) of a local file: the SHA-1 of the whole file below
// 61440 bytes, else of three 20480-byte blocks at the start, the middle
// third and the end. Stateless; any thread (it reads the file).

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary {

inline constexpr uint64_t kCidWholeFileLimit = 61440;
inline constexpr uint64_t kCidBlockSize = 20480;

// 0 with the 20 bytes in `buffer` and `*length` 20; -1 for a bad argument
// (a buffer below 20 bytes), -2 when the file cannot be opened, -3 for an
// empty file or a short read, -5 for a failed seek.
int CalculateFileCid(const std::u16string& path, uint8_t* buffer, size_t* length);

}  // namespace tessary
