/*
 * Wraps the mbedtls codec in two passes: a first call with no buffer asks for the size, a second
 * fills the string, which is then cut to the bytes written. Empty input is turned away before the
 * codec is called. The wide variant narrows its text and shares the same decoder.
 */
#include "foundation/util/Base64Text.h"

#include <mbedtls/base64.h>

#include "foundation/util/TextConversion.h"

namespace tessary {

namespace {

const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

BOOL Base64Encode(const std::string& input, std::string& output) {
  if (input.empty()) return FALSE;
  size_t needed = 0;
  mbedtls_base64_encode(nullptr, 0, &needed, Bytes(input), input.size());
  output.assign(needed, '\0');
  size_t written = 0;
  if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(output.data()), output.size(),
                            &written, Bytes(input), input.size()) != 0) {
    return FALSE;
  }
  // The size asked for counts a terminating null that the written count leaves out: three input
  // bytes need 5 and write 4.
  output.resize(written);
  return TRUE;
}

BOOL Base64Decode(const std::string& text, std::string& output) {
  if (text.empty()) return FALSE;
  size_t needed = 0;
  const int probe = mbedtls_base64_decode(nullptr, 0, &needed, Bytes(text), text.size());
  // With no buffer the codec normally answers that the buffer is too small, so only the
  // invalid-character code is a refusal here.
  if (probe == MBEDTLS_ERR_BASE64_INVALID_CHARACTER) return FALSE;
  output.assign(needed, '\0');
  size_t written = 0;
  if (mbedtls_base64_decode(reinterpret_cast<unsigned char*>(output.data()), output.size(),
                            &written, Bytes(text), text.size()) != 0) {
    return FALSE;
  }
  output.resize(written);
  return TRUE;
}

BOOL Base64DecodeWide(const std::u16string& text, std::string& output) {
  std::string narrow;
  WideToCp936(text.data(), text.size(), narrow);
  return Base64Decode(narrow, output);
}

}  // namespace tessary
