/*
 * Turns a magnet link into a filled holder whose record points into the holder's own strings.
 * ParseMagnetLink walks the '&'-separated pairs once, folds each key with BaseKey, unescapes the
 * value and picks out hash, name and trackers. Only after the whole link is read are the record's
 * pointers set, so the holder must stay in place and unchanged while the record is in use. A link
 * without a readable hash is malformed, whatever else it holds.
 */
#include "sdk/linkparser/MagnetParser.h"


#include "sdk/linkparser/LinkText.h"

namespace morvale {

namespace {

constexpr std::string_view kPrefix = "magnet:?";
constexpr std::string_view kInfoHashUrn = "urn:btih:";

int Base32Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '2' && c <= '7') return c - '2' + 26;
  return -1;
}

// 32 base32 characters are exactly 160 bits.
bool DecodeBase32Hash(std::string_view text, uint8_t* out) {
  if (text.size() != 32) return false;
  uint32_t buffer = 0;
  int bits = 0;
  size_t written = 0;
  for (char c : text) {
    const int value = Base32Value(c);
    if (value < 0) return false;
    // Bits already written shift off the top harmlessly; only the low ones count. Two characters
    // give 10 bits: one byte goes out and 2 bits wait for the next character.
    buffer = (buffer << 5) | static_cast<uint32_t>(value);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out[written++] = static_cast<uint8_t>(buffer >> bits);
    }
  }
  return written == 20;
}

bool DecodeInfoHash(std::string_view value, uint8_t* out) {
  if (!StartsWithIgnoreCase(value, kInfoHashUrn)) return false;
  value.remove_prefix(kInfoHashUrn.size());
  return DecodeHex(value, out, 20) || DecodeBase32Hash(value, out);
}

// A key in lower case without the ".N" that numbers repeated keys ("xt.1",
// "tr.2"), so "XT" and "xt.1" both read as "xt".
std::string BaseKey(std::string_view key) {
  const size_t dot = key.rfind('.');
  // The suffix must be all digits and not empty, so "tr.2" becomes "tr", while "tr." and "tr.a"
  // stay whole and match no known key.
  if (dot != std::string_view::npos && dot + 1 < key.size() &&
      key.find_first_not_of("0123456789", dot + 1) == std::string_view::npos) {
    key = key.substr(0, dot);
  }
  std::string base(key);
  for (char& c : base) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return base;
}

}  // namespace

int ParseMagnetLink(std::string_view link, MagnetHolder& holder) {
  if (!StartsWithIgnoreCase(link, kPrefix)) return kMorvaleMalformed;
  link.remove_prefix(kPrefix.size());
  bool has_hash = false;
  while (!link.empty()) {
    const size_t end = link.find('&');
    const std::string_view pair = link.substr(0, end);
    link = end == std::string_view::npos ? std::string_view{} : link.substr(end + 1);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = BaseKey(pair.substr(0, equals));
    const std::string value = PercentDecode(pair.substr(equals + 1), true);
    // The first hash that decodes wins. An "xt" of another kind leaves has_hash false, so a later
    // one can still supply it.
    if (key == "xt" && !has_hash) {
      has_hash = DecodeInfoHash(value, holder.record.infoHash);
    } else if (key == "dn" && !holder.has_display_name && !value.empty()) {
      holder.display_name = SafeComponent(Utf8ToUtf16(value));
      holder.has_display_name = true;
    } else if (key == "tr" && !value.empty()) {
      holder.trackers.push_back(Utf8ToUtf16(value));
    }
  }
  if (!has_hash) return kMorvaleMalformed;
  // Taken only after the loop, because a growing vector moves its strings and would leave earlier
  // c_str() pointers dangling.
  for (const auto& tracker : holder.trackers) holder.tracker_pointers.push_back(tracker.c_str());
  QZMagnetURLInfo& record = holder.record;
  record.cbSize = sizeof(QZMagnetURLInfo);
  record.displayName = holder.has_display_name ? holder.display_name.c_str() : nullptr;
  record.trackerCount = static_cast<uint32_t>(holder.tracker_pointers.size());
  record.trackers = holder.tracker_pointers.data();
  return kMorvaleOk;
}

}  // namespace morvale
