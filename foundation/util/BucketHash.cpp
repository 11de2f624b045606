/*
 * Folds bytes in order into a 32-bit hash: the single byte 2 gives 33.
 */
#include "foundation/util/BucketHash.h"

namespace tessary {

int32_t BucketHash(const uint8_t* bytes, size_t count) {
  uint32_t h = 1;
  for (size_t i = 0; i < count; ++i) h = h * 31 + bytes[i];
  if (h & 0x80000000u) h = 0 - h;
  return static_cast<int32_t>(h);
}

}  // namespace tessary
