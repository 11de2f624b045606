#pragma once

// SHA-1, which a torrent's piece hashes are made with. The demo makes its
// torrent itself, so it carries its own.

#include <array>
#include <cstdint>
#include <string_view>

namespace tessary::example {

class Sha1 {
 public:
  void Update(std::string_view bytes);
  std::array<uint8_t, 20> Finish();

 private:
  void Block(const uint8_t* block);

  uint32_t state_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  uint8_t buffer_[64] = {};
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes hashed
};

}  // namespace tessary::example
