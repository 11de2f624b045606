/*
 * Computes SHA-1 over input that arrives in chunks of any size. Update collects bytes in a 64-byte
 * buffer and runs Block on each full one, which folds it into the five state words; Finish pads
 * through the same path and reads out the digest. Finish alters the state, so each message needs a
 * fresh object.
 */
#include "Sha1.h"

namespace tessary::example {
namespace {

uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

}  // namespace

void Sha1::Block(const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
           uint32_t{block[4 * i + 3]};
  }
  // Expands the 16 big-endian input words to one for each of the 80 rounds.
  for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t next = Rotate(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotate(b, 30);
    b = a;
    a = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

void Sha1::Update(std::string_view bytes) {
  length_ += bytes.size();
  for (char byte : bytes) {
    buffer_[buffered_++] = static_cast<uint8_t>(byte);
    if (buffered_ == sizeof(buffer_)) {
      Block(buffer_);
      buffered_ = 0;
    }
  }
}

std::array<uint8_t, 20> Sha1::Finish() {
  // Taken before padding, because Update counts the padding bytes in length_ too.
  const uint64_t bits = length_ * 8;
  // A one bit, zeros up to 56 bytes of the last block, the length in bits.
  static const char kOne = static_cast<char>(0x80);
  // With 60 bytes buffered, this makes 61; the zeros then complete that block and fill 56 bytes of
  // another.
  Update(std::string_view(&kOne, 1));
  static const char kZero = 0;
  while (buffered_ != 56) Update(std::string_view(&kZero, 1));
  for (int i = 7; i >= 0; --i) buffer_[buffered_++] = static_cast<uint8_t>(bits >> (8 * i));
  Block(buffer_);
  std::array<uint8_t, 20> digest{};
  // Big-endian output: byte 5 is state_[1] shifted right by 16.
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

}  // namespace tessary::example
