#pragma once

// The bucket hash that CHash20 and CPeerId keep beside their bytes:
// h = 1, h = h * 31 + byte over the bytes (unsigned, 32-bit), then the
// absolute value of h taken as signed. Computed without signed overflow, so
// the one value whose absolute value does not fit stays INT32_MIN.
// Stateless; any thread.

#include <cstddef>
#include <cstdint>

namespace tessary {

int32_t BucketHash(const uint8_t* bytes, size_t count);

}  // namespace tessary
