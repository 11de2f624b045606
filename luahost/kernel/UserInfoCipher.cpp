/*
 * Turns enciphered user information into checked UTF-8 text. The input passes a length check, a
 * key check, decryption, a padding check and a UTF-8 check in that order, and the caller's string
 * is filled only after the last, so it stays empty on NoKey or Refused.
 */
#include "luahost/kernel/UserInfoCipher.h"

#include <cstdint>
#include <utility>

#include "foundation/util/CAesEcbCipher.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/settings/Settings.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {
namespace {

constexpr size_t kBlock = 16;
// The key scripts of the original deployment encipher with.
constexpr std::string_view kDefaultKey = "A7C94E02B6F1D358";

}  // namespace

DecipherResult DecipherUserInfo(std::string_view enciphered, std::string& plain) {
  plain.clear();
  // Zero passes the multiple-of-16 test, so without this return text.back() would run on an empty
  // string.
  if (enciphered.empty()) return DecipherResult::Ok;
  if (enciphered.size() % kBlock != 0) return DecipherResult::Refused;
  const std::string key = platform::ReadSetting("LUA_USER_INFO_KEY", kDefaultKey);
  CAesEcbCipher cipher;
  if (key.size() != kBlock || cipher.SetKey(reinterpret_cast<const uint8_t*>(key.data()), kBlock * 8) != 0) {
    platform::LogCause("SetUserInfo: TESSARY_LUA_USER_INFO_KEY is not a 16-character key");
    return DecipherResult::NoKey;
  }
  std::string text(enciphered.size(), '\0');
  size_t length = text.size();
  if (!cipher.Decrypt(reinterpret_cast<const uint8_t*>(enciphered.data()), enciphered.size(), 0,
                      reinterpret_cast<uint8_t*>(text.data()), &length)) {
    return DecipherResult::Refused;
  }
  // The cipher looks at the last byte only; every padding byte must agree.
  const char padding = text.back();
  // From here length is where the padding starts: 16 bytes holding 13 of text have indexes 13 to
  // 15 compared with the last byte.
  for (size_t i = length; i < text.size(); ++i) {
    if (text[i] != padding) return DecipherResult::Refused;
  }
  text.resize(length);
  if (!utf8::IsWellFormedUtf8(text)) return DecipherResult::Refused;
  plain = std::move(text);
  return DecipherResult::Ok;
}

}  // namespace tessary::luahost
