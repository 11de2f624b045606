/*
 * Decrypts a buffer made of a clear prefix followed by AES blocks, then drops the trailing
 * padding. SetKey must succeed before Decrypt, which uses the decrypting schedule. DecryptToString
 * sizes a string for the whole input and shortens it to the length Decrypt reports.
 */
#include "foundation/util/CAesEcbCipher.h"

#include <cstring>

namespace tessary {

namespace {
constexpr size_t kBlock = 16;
}

CAesEcbCipher::CAesEcbCipher() {
  mbedtls_aes_init(&encrypt_);
  mbedtls_aes_init(&decrypt_);
}

CAesEcbCipher::~CAesEcbCipher() {
  mbedtls_aes_free(&encrypt_);
  mbedtls_aes_free(&decrypt_);
}

int CAesEcbCipher::SetKey(const uint8_t* key, unsigned key_bits) {
  if (int error = mbedtls_aes_setkey_enc(&encrypt_, key, key_bits)) return error;
  return mbedtls_aes_setkey_dec(&decrypt_, key, key_bits);
}

BOOL CAesEcbCipher::Decrypt(const uint8_t* input, size_t total, size_t prefix, uint8_t* output,
                            size_t* output_length) {
  // On entry *output_length is the capacity of output. Testing prefix first keeps total - prefix
  // from wrapping.
  if (prefix >= total || input == nullptr || (total - prefix) % kBlock != 0 ||
      output == nullptr || output_length == nullptr || *output_length < total) {
    return FALSE;
  }
  if (prefix > 0 && output != input) std::memmove(output, input, prefix);
  for (size_t offset = prefix; offset < total; offset += kBlock) {
    uint8_t block[kBlock];
    std::memcpy(block, input + offset, kBlock);
    if (mbedtls_aes_crypt_ecb(&decrypt_, MBEDTLS_AES_DECRYPT, block, output + offset) != 0) {
      return FALSE;
    }
  }
  // At least one whole block follows the prefix, so a padding of 1 to 16 never cuts into the
  // prefix. With total 36, prefix 4 and last byte 5, the length is 31.
  const uint8_t padding = output[total - 1];
  if (padding < 1 || padding > kBlock) return FALSE;
  *output_length = total - padding;
  return TRUE;
}

BOOL CAesEcbCipher::DecryptToString(const uint8_t* input, size_t total, size_t prefix,
                                    std::string& out) {
  if (prefix >= total) return FALSE;
  out.assign(total, '\0');
  size_t length = total;
  if (!Decrypt(input, total, prefix, reinterpret_cast<uint8_t*>(out.data()), &length)) {
    return FALSE;
  }
  out.resize(length);
  return TRUE;
}

}  // namespace tessary
