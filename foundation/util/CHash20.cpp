/*
 * Builds the 20-byte value and its bucket hash together, so the two agree from construction on.
 */
#include "foundation/util/CHash20.h"

#include <algorithm>
#include <cstring>

#include "foundation/util/BucketHash.h"
#include "foundation/util/HexText.h"

namespace tessary {

// Zero is singled out because BucketHash starts from 1 and would give 20 zero bytes a nonzero
// hash; the test also keeps null away from it.
int32_t HashCid(const uint8_t* bytes) { return IsZeroHash20(bytes) ? 0 : BucketHash(bytes, 20); }

BOOL IsZeroHash20(const uint8_t* bytes) {
  if (bytes == nullptr) return TRUE;
  return std::all_of(bytes, bytes + 20, [](uint8_t b) { return b == 0; }) ? TRUE : FALSE;
}

CHash20::CHash20(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length < bytes_.size()) return;
  std::memcpy(bytes_.data(), bytes, bytes_.size());
  bucket_hash_ = HashCid(bytes_.data());
}

std::u16string CHash20::ToHexString() const { return BytesToHexString(bytes_.data(), bytes_.size()); }

}  // namespace tessary
