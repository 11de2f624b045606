#pragma once

// The 16-character peer id handed to scripts, with its bucket hash (of the
// first 12 characters only). A value type; any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary {

// The bucket hash of the first 12 bytes of `text`; 0 for null.
int32_t HashPeerId(const char* text);

class CPeerId {
 public:
  CPeerId();
  // The first 16 bytes when there are at least 16, else the default.
  CPeerId(const char* bytes, size_t length);
  explicit CPeerId(const std::string& text);

  std::string ToString() const { return std::string(text_, sizeof(text_)); }
  int32_t bucket_hash() const { return bucket_hash_; }
  bool operator==(const CPeerId& other) const = default;

 private:
  char text_[16];
  int32_t bucket_hash_;
};

}  // namespace tessary
