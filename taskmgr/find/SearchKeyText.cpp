/*
 * Turns a search text into a SearchKey by cutting a part name off at its colon, then reading the
 * hash or size that follows and moving past it. A bad value sets malformed and ends the loop, with
 * the parts already stored kept. An unknown name or a missing colon ends the loop without that
 * mark.
 */
#include "taskmgr/find/SearchKeyText.h"

#include <limits>

#include "foundation/util/AsciiCase.h"
#include "foundation/util/HexText.h"

namespace QzTessary {

namespace {

constexpr size_t kHashDigits = 40;

// The 20 bytes of the 40 digits at the start of `text`, when they are there.
std::optional<std::array<uint8_t, 20>> ReadHash(std::u16string_view text) {
  std::array<uint8_t, 20> bytes{};
  if (text.size() < kHashDigits ||
      tessary::HexStringToBytes(text.data(), kHashDigits, bytes.data(), bytes.size()) != 20) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

SearchKey ParseSearchKeyText(std::u16string_view text) {
  SearchKey key;
  while (!text.empty()) {
    const size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos) break;
    const std::u16string_view name = text.substr(0, colon);
    text.remove_prefix(colon + 1);
    if (tessary::EqualsIgnoreAsciiCase(name, u"cid") || tessary::EqualsIgnoreAsciiCase(name, u"gcid")) {
      std::optional<std::array<uint8_t, 20>> hash = ReadHash(text);
      if (!hash) {
        key.malformed = true;
        break;
      }
      (name.size() == 3 ? key.cid : key.gcid) = hash;
      text.remove_prefix(kHashDigits);
    } else if (tessary::EqualsIgnoreAsciiCase(name, u"filesize")) {
      size_t digits = 0;
      int64_t value = 0;
      bool overflow = false;
      for (; digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9'; ++digits) {
        const int digit = text[digits] - u'0';
        // The test comes before the multiplication because signed overflow is undefined. With
        // 922337203685477580 read so far, a 7 still fits and an 8 sets overflow.
        overflow = overflow || value > (std::numeric_limits<int64_t>::max() - digit) / 10;
        if (!overflow) value = value * 10 + digit;
      }
      if (digits == 0 || overflow) {
        key.malformed = true;
        break;
      }
      key.size = value;
      text.remove_prefix(digits);
    } else {
      break;
    }
  }
  return key;
}

}  // namespace QzTessary
