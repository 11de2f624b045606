#pragma once

// The 20-byte hash value in which the kernel keeps CIDs, GCIDs and BitTorrent
// info hashes, with a bucket hash for hash tables. A value type; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary {

// The bucket hash of 20 bytes (h = h * 31 + byte from 1); 0 for null or 20
// zero bytes, as the all-zero CHash20 carries, so a zero hash read from a
// blob and the default value hash and compare alike.
int32_t HashCid(const uint8_t* bytes);

// TRUE for null or 20 zero bytes.
BOOL IsZeroHash20(const uint8_t* bytes);

class CHash20 {
 public:
  CHash20() = default;
  // The first 20 bytes when there are at least 20, else the all-zero value.
  CHash20(const uint8_t* bytes, size_t length);

  std::u16string ToHexString() const;
  const uint8_t* data() const { return bytes_.data(); }
  int32_t bucket_hash() const { return bucket_hash_; }
  bool operator==(const CHash20& other) const = default;

 private:
  std::array<uint8_t, 20> bytes_{};
  // HashCid of the bytes: 0 for the all-zero value however it was made.
  int32_t bucket_hash_ = 0;
};

}  // namespace tessary
