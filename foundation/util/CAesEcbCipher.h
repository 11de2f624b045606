#pragma once

// AES in ECB mode over whole 16-byte blocks, with the padding length given by
// the last byte; decrypts the user information that scripts hand over. One
// object belongs to one thread at a time.

#include <mbedtls/aes.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary {

class CAesEcbCipher {
 public:
  CAesEcbCipher();
  ~CAesEcbCipher();
  CAesEcbCipher(const CAesEcbCipher&) = delete;
  CAesEcbCipher& operator=(const CAesEcbCipher&) = delete;

  // 0, or the error of the first key schedule that fails.
  int SetKey(const uint8_t* key, unsigned key_bits);

  // Copies `prefix` clear bytes, decrypts each later block into the same
  // place of `output` and cuts the padding. FALSE for a prefix not below the
  // total, blocks that are not whole, an output shorter than the total, or
  // a padding length outside 1..16.
  BOOL Decrypt(const uint8_t* input, size_t total, size_t prefix, uint8_t* output,
               size_t* output_length);
  BOOL DecryptToString(const uint8_t* input, size_t total, size_t prefix, std::string& out);

 private:
  mbedtls_aes_context encrypt_;
  mbedtls_aes_context decrypt_;
};

}  // namespace tessary
