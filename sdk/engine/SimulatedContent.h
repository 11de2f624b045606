#pragma once

// The made-up content of the downloads the engine does not make for real,
// defined here alone so that tests outside the engine can check it.

#include <cstdint>

namespace brevix {

// The simulated content of a download at `offset`.
inline uint8_t ContentByte(uint64_t offset) { return static_cast<uint8_t>((offset * 31) ^ (offset >> 9)); }

}  // namespace brevix
