/*
 * Computes the two chained MD5 values that VodLink.cpp compares with those in a link. The first
 * covers the identity and size; the second resumes from that digest as if the hash had never been
 * finished, and adds further pieces of the link.
 */
#include "foundation/vodlink/VodLinkCheck.h"

#include <mbedtls/md5.h>

namespace tessary {

namespace {

VodCheckValue Finish(mbedtls_md5_context& context) {
  VodCheckValue digest{};
  mbedtls_md5_finish_ret(&context, digest.data());
  // The context ends here, so each computation needs its own.
  mbedtls_md5_free(&context);
  return digest;
}

}  // namespace

VodCheckValue ComputeVodCheckValue(const std::array<uint8_t, 20>& gcid,
                                   const std::array<uint8_t, 20>& tcid, uint64_t file_size) {
  uint8_t size_bytes[8];
  // Shifting fixes the byte order on any machine: size 0x0102 is hashed as 02 01 followed by six
  // zeros.
  for (int i = 0; i < 8; ++i) size_bytes[i] = static_cast<uint8_t>(file_size >> (8 * i));
  mbedtls_md5_context context;
  mbedtls_md5_init(&context);
  mbedtls_md5_starts_ret(&context);
  mbedtls_md5_update_ret(&context, gcid.data(), gcid.size());
  mbedtls_md5_update_ret(&context, tcid.data(), tcid.size());
  mbedtls_md5_update_ret(&context, size_bytes, sizeof(size_bytes));
  return Finish(context);
}

VodCheckValue ContinueVodCheckValue(const VodCheckValue& first,
                                    const std::vector<std::u16string>& texts) {
  mbedtls_md5_context context;
  mbedtls_md5_init(&context);
  // This must come before the state is loaded, as it resets the chaining values and the byte
  // count.
  mbedtls_md5_starts_ret(&context);
  // MD5 keeps its chaining values as little-endian words of the digest.
  for (int word = 0; word < 4; ++word) {
    context.state[word] = static_cast<uint32_t>(first[4 * word]) |
                          static_cast<uint32_t>(first[4 * word + 1]) << 8 |
                          static_cast<uint32_t>(first[4 * word + 2]) << 16 |
                          static_cast<uint32_t>(first[4 * word + 3]) << 24;
  }
  // The first value hashed 20 + 20 + 8 = 48 bytes, which padding fills to one 64-byte block. The
  // count enters the final padding, and as a whole block it also marks the buffer as empty.
  context.total[0] = 64;
  context.total[1] = 0;
  for (const std::u16string& text : texts) {
    std::basic_string<uint8_t> bytes;
    for (char16_t unit : text) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    // The length is in characters, so half of the bytes are hashed: "AB" is 41 00 42 00 and
    // contributes 41 00. Hashing all of them would give a different check value.
    mbedtls_md5_update_ret(&context, bytes.data(), text.size());
  }
  return Finish(context);
}

}  // namespace tessary
