/*
 * Encrypts a secret into one self-contained blob and opens such a blob again. Both directions load
 * the user's key into a KeyedCipher for that one call, and its destructor clears the context on
 * every return path. They then set pointers over the same sequence of header, nonce, body and tag,
 * so a change to the layout must be made in both.
 */
#include "platform/protect/DataProtection.h"

#include <algorithm>
#include <array>

#include <mbedtls/gcm.h>
#include <mbedtls/platform_util.h>

#include "platform/protect/ProtectionKey.h"
#include "platform/random/SystemRandom.h"

namespace tessary::platform {
namespace {

constexpr std::array<uint8_t, 4> kHeader = {'T', 'D', 'P', 1};
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// 4 + 12 + 16 = 32 bytes, which is also the whole blob of an empty secret.
constexpr size_t kOverhead = kHeader.size() + kNonceSize + kTagSize;

// One AES-256-GCM context under the user's key, wiped when it goes.
class KeyedCipher {
 public:
  KeyedCipher() { mbedtls_gcm_init(&context_); }
  ~KeyedCipher() { mbedtls_gcm_free(&context_); }
  KeyedCipher(const KeyedCipher&) = delete;
  KeyedCipher& operator=(const KeyedCipher&) = delete;

  bool SetUserKey() {
    auto key = LoadOrCreateProtectionKey();
    if (!key) return false;
    bool ready = mbedtls_gcm_setkey(&context_, MBEDTLS_CIPHER_ID_AES, key->data(), 256) == 0;
    // The context has its own expanded key by now, so this copy is wiped whether or not the setup
    // worked.
    mbedtls_platform_zeroize(key->data(), key->size());
    return ready;
  }

  mbedtls_gcm_context* get() { return &context_; }

 private:
  mbedtls_gcm_context context_;
};

}  // namespace

std::optional<std::vector<uint8_t>> ProtectData(std::span<const uint8_t> secret) {
  KeyedCipher cipher;
  if (!cipher.SetUserKey()) return std::nullopt;
  std::vector<uint8_t> blob(kOverhead + secret.size());
  std::copy(kHeader.begin(), kHeader.end(), blob.begin());
  uint8_t* nonce = blob.data() + kHeader.size();
  uint8_t* body = nonce + kNonceSize;
  uint8_t* tag = body + secret.size();
  // GCM breaks down if a nonce repeats under one key, so without fresh random bytes nothing is
  // encrypted.
  if (!FillRandomBytes(nonce, kNonceSize)) return std::nullopt;
  if (mbedtls_gcm_crypt_and_tag(cipher.get(), MBEDTLS_GCM_ENCRYPT, secret.size(), nonce, kNonceSize, kHeader.data(),
                                kHeader.size(), secret.data(), body, kTagSize, tag) != 0) {
    return std::nullopt;
  }
  return blob;
}

std::optional<std::vector<uint8_t>> UnprotectData(std::span<const uint8_t> blob) {
  // The size test comes first: it keeps the header comparison inside the blob and the subtraction
  // for the length below from wrapping.
  if (blob.size() < kOverhead || !std::equal(kHeader.begin(), kHeader.end(), blob.begin())) return std::nullopt;
  KeyedCipher cipher;
  if (!cipher.SetUserKey()) return std::nullopt;
  const uint8_t* nonce = blob.data() + kHeader.size();
  const uint8_t* body = nonce + kNonceSize;
  const size_t length = blob.size() - kOverhead;
  const uint8_t* tag = body + length;
  std::vector<uint8_t> secret(length);
  if (mbedtls_gcm_auth_decrypt(cipher.get(), length, nonce, kNonceSize, kHeader.data(), kHeader.size(), tag, kTagSize,
                               body, secret.data()) != 0) {
    // Bytes that failed authentication must not be used, so they are wiped before the buffer is
    // freed.
    mbedtls_platform_zeroize(secret.data(), secret.size());
    return std::nullopt;
  }
  return secret;
}

}  // namespace tessary::platform
