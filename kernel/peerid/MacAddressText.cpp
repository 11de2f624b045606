/*
 * Writes MAC addresses and volume serials as 12-digit texts and decides which adapter addresses
 * can stand for the computer. Both adapter searches look at the first 16 entries at most and
 * reject filtered addresses, but only the choice of a new one also goes by the description. A
 * stored MAC can thus still be recognized on an adapter that would not be picked afresh.
 */
#include "kernel/peerid/MacAddressText.h"

#include <algorithm>

namespace {

constexpr size_t kMaxAdapters = 16;
constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr std::string_view kFilterPatterns[] = {
    "000000000000", "111111111111", "EE06756C0000", "05091D2A0000", "044B80808003",
    "8000600FE800", "NNFFFFFFNNNN", "005056C0NNNN", "44455354NNNN", "0000000000NN",
    "0800NN00000N", "000NNN00000N", "222222222222", "00E006095566", "02004C4F4F50",
    "0250F23D0001", "0600AF090C00", "101111111111", "F8F8F8F8F8F8", "FF075D0C0000",
};

constexpr std::string_view kSkippedDescriptions[] = {"PPP", "VMare", "Virtual", "SLIP",
                                                     "P.P.P"};

// 'N' is no hexadecimal digit, so it is free to mean any character: "005056C0NNNN" takes
// "005056C00001". A text of another length does not match.
bool Matches(std::string_view pattern, std::string_view mac) {
  if (pattern.size() != mac.size()) return false;
  for (size_t i = 0; i < mac.size(); ++i) {
    if (pattern[i] != 'N' && pattern[i] != mac[i]) return false;
  }
  return true;
}

void AppendHexByte(uint8_t byte, std::string& out) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

}  // namespace

std::string FormatMacText(const std::array<uint8_t, 6>& address) {
  std::string text;
  for (uint8_t byte : address) AppendHexByte(byte, text);
  return text;
}

bool IsFilteredMac(std::string_view mac) {
  return std::any_of(std::begin(kFilterPatterns), std::end(kFilterPatterns),
                     [&](std::string_view pattern) { return Matches(pattern, mac); });
}

bool IsMacText(std::string_view text) {
  return text.size() == 12 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

std::optional<std::string> ChooseAdapterMac(
    const std::vector<tessary::platform::NetworkAdapter>& adapters) {
  size_t count = std::min(adapters.size(), kMaxAdapters);
  for (size_t i = 0; i < count; ++i) {
    const auto& adapter = adapters[i];
    // The search is case-sensitive and finds the word anywhere in the description.
    bool skipped = std::any_of(
        std::begin(kSkippedDescriptions), std::end(kSkippedDescriptions),
        [&](std::string_view word) { return adapter.description.find(word) != std::string::npos; });
    std::string mac = FormatMacText(adapter.address);
    if (!skipped && !IsFilteredMac(mac)) return mac;
  }
  return std::nullopt;
}

bool IsAdapterMac(std::string_view mac,
                  const std::vector<tessary::platform::NetworkAdapter>& adapters) {
  if (IsFilteredMac(mac)) return false;
  // Keeps the end iterator within the vector when there are fewer than 16 adapters.
  size_t count = std::min(adapters.size(), kMaxAdapters);
  return std::any_of(adapters.begin(), adapters.begin() + static_cast<std::ptrdiff_t>(count),
                     [&](const auto& adapter) { return FormatMacText(adapter.address) == mac; });
}

// 0x1234ABCD gives "CDAB3412" and then "0000": twelve digits, so the result passes IsMacText and
// can fill the MAC's place in an id.
std::string FormatVolumeSerialText(uint32_t serial) {
  std::string text;
  for (int shift = 0; shift < 32; shift += 8) AppendHexByte(static_cast<uint8_t>(serial >> shift), text);
  return text + "0000";
}
