/*
 * Turns a proxy password into its stored field and back. Writing converts to UTF-8 and protects
 * it; reading tries to unprotect first and looks at the field's shape only when that fails, to
 * tell a blob that won't open from plain text.
 */
#include "kernel/proxy/ProxyPasswordProtection.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "foundation/util/TextConversion.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/protect/DataProtection.h"

namespace QzTessary {

namespace {

// The documented head and size of a protected blob (platform/protect/DataProtection.h).
constexpr std::array<uint8_t, 4> kBlobHead = {'T', 'D', 'P', 1};
// 4 + 12 + 16 = 32, so a field of 31 bytes counts as plain text even with the right head.
constexpr size_t kSmallestBlob = kBlobHead.size() + 12 + 16;

bool LooksProtected(std::span<const uint8_t> field) {
  return field.size() >= kSmallestBlob && std::equal(kBlobHead.begin(), kBlobHead.end(), field.begin());
}

}  // namespace

std::optional<std::vector<uint8_t>> ProtectProxyPassword(const std::u16string& password) {
  // An empty vector is a valid field, while nullopt means that protection failed.
  if (password.empty()) return std::vector<uint8_t>();
  std::string utf8 = tessary::WideToUtf8String(password);
  auto blob = tessary::platform::ProtectData(
      std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
  std::fill(utf8.begin(), utf8.end(), '\0');
  return blob;
}

ProxyPasswordField ReadProxyPasswordField(std::span<const uint8_t> field) {
  ProxyPasswordField read;
  if (field.empty()) return read;
  std::optional<std::vector<uint8_t>> secret = tessary::platform::UnprotectData(field);
  if (!secret && LooksProtected(field)) {
    tessary::platform::LogCause("a protected proxy password does not open: the key is lost or the field changed");
    return read;
  }
  // Only a view of `secret` or `field`, so the conversion must come before `secret` is overwritten
  // below.
  std::span<const uint8_t> utf8 = secret ? std::span<const uint8_t>(*secret) : field;
  read.password = tessary::Utf8ToWideString(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  read.inClear = !secret;
  if (secret) std::fill(secret->begin(), secret->end(), 0);
  return read;
}

}  // namespace QzTessary
