/*
 * Builds a fixed 16-character id and its hash; the constructors all end in the one that takes a
 * pointer and a length.
 */
#include "foundation/util/CPeerId.h"

#include <cstring>

#include "foundation/util/BucketHash.h"

namespace tessary {

int32_t HashPeerId(const char* text) {
  // Twelve bytes are read whatever they hold, so a non-null text must have that many.
  if (text == nullptr) return 0;
  return BucketHash(reinterpret_cast<const uint8_t*>(text), 12);
}

CPeerId::CPeerId() : CPeerId(nullptr, 0) {}

CPeerId::CPeerId(const char* bytes, size_t length) {
  // Short input is not padded: 15 bytes give sixteen '0' characters, just as no input does.
  if (bytes == nullptr || length < sizeof(text_)) {
    std::memset(text_, '0', sizeof(text_));
  } else {
    std::memcpy(text_, bytes, sizeof(text_));
  }
  bucket_hash_ = HashPeerId(text_);
}

CPeerId::CPeerId(const std::string& text) : CPeerId(text.data(), text.size()) {}

}  // namespace tessary
