#pragma once

// Enciphered user information for tests, made with mbedtls under a key the
// test sets: what a script of the deployment would hand over.

#include <string>

#include <mbedtls/aes.h>

namespace tessary::test {

// AES-128-ECB of `blocks` (whole 16-byte blocks) under the 16-byte `key`.
inline std::string EncipherBlocks(const char* key, const std::string& blocks) {
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  mbedtls_aes_setkey_enc(&aes, reinterpret_cast<const unsigned char*>(key), 128);
  std::string out(blocks.size(), '\0');
  for (size_t i = 0; i + 16 <= blocks.size(); i += 16) {
    mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT, reinterpret_cast<const unsigned char*>(blocks.data() + i),
                          reinterpret_cast<unsigned char*>(out.data() + i));
  }
  mbedtls_aes_free(&aes);
  return out;
}

// `text` padded with n bytes of value n to whole blocks.
inline std::string Padded(const std::string& text) {
  const size_t padding = 16 - text.size() % 16;
  return text + std::string(padding, static_cast<char>(padding));
}

}  // namespace tessary::test
