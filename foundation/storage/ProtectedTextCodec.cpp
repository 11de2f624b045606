/*
 * Converts text to and from its stored form: UTF-16 units become bytes, the bytes are protected,
 * and the result is written as hexadecimal behind a marker. Unprotect runs the same steps
 * backwards, and the marker alone decides whether a value takes that path.
 */
#include "foundation/storage/ProtectedTextCodec.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/util/HexText.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/protect/DataProtection.h"

namespace QzTessary {

namespace {
constexpr char16_t kPrefix[] = u"TDP:";
constexpr size_t kPrefixLength = 4;
}  // namespace

std::optional<std::u16string> CProtectedTextCodec::Protect(const std::u16string& text) {
  if (text.empty()) return std::u16string();
  std::vector<uint8_t> clear;
  // Low byte first: U+20AC becomes AC 20, and the loop in Unprotect joins the pair in the same
  // order.
  for (char16_t c : text) {
    clear.push_back(static_cast<uint8_t>(c & 0xFF));
    clear.push_back(static_cast<uint8_t>(c >> 8));
  }
  std::optional<std::vector<uint8_t>> blob = tessary::platform::ProtectData(clear);
  // Overwritten before the result is tested, so the failure return passes through here too.
  std::fill(clear.begin(), clear.end(), uint8_t{0});
  if (!blob) return std::nullopt;
  return kPrefix + tessary::BytesToHexString(blob->data(), blob->size());
}

std::optional<std::u16string> CProtectedTextCodec::Unprotect(const std::u16string& stored) {
  // A value shorter than the marker compares unequal and is returned as it stands.
  if (stored.compare(0, kPrefixLength, kPrefix) != 0) return stored;
  std::u16string_view hex = std::u16string_view(stored).substr(kPrefixLength);
  std::vector<uint8_t> blob(hex.size() / 2);
  std::optional<std::vector<uint8_t>> clear;
  if (tessary::HexStringToBytes(hex.data(), hex.size(), blob.data(), blob.size()) >= 0) {
    clear = tessary::platform::UnprotectData(blob);
  }
  // The loop below reads two bytes per character, so an odd count would run past the end.
  if (!clear || clear->size() % 2 != 0) {
    tessary::platform::LogCause("a protected value does not unprotect (key lost or changed, or the value damaged)");
    return std::nullopt;
  }
  std::u16string text;
  for (size_t i = 0; i < clear->size(); i += 2)
    text.push_back(static_cast<char16_t>((*clear)[i] | ((*clear)[i + 1] << 8)));
  std::fill(clear->begin(), clear->end(), uint8_t{0});
  return text;
}

bool CProtectedTextCodec::IsStoredInClear(const std::u16string& stored) {
  return !stored.empty() && stored.compare(0, kPrefixLength, kPrefix) != 0;
}

}  // namespace QzTessary
