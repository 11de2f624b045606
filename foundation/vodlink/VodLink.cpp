/*
 * Reads video-service links into a CVodLinkInfo. ParseVodLinkUrl and ParseOfflineServerUrl split
 * off the query with ParseQuery, and its "type" decides between the '/'-separated path form and,
 * for ParseVodLinkUrl, the parameter form of ParseHvod. ParsePathFormLink decodes identity and
 * size, lets the link type choose one of three layouts, and then compares the MD5 check values.
 * The parsers write into info as they go, so after FALSE it may be partly filled and must not be
 * used.
 */
#include "foundation/vodlink/VodLink.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "foundation/util/AsciiCase.h"
#include "foundation/util/CParsedUrl.h"
#include "foundation/util/HexText.h"
#include "foundation/util/SplitString.h"
#include "foundation/util/TextConversion.h"
#include "foundation/util/UrlParser.h"
#include "platform/settings/Settings.h"
#include "foundation/vodlink/VodLinkCheck.h"

namespace tessary {

namespace {

constexpr size_t kMaxReversedBytes = 512;
constexpr uint32_t kDefaultBlockSize = 512000;

// TakeMediaExtension takes the first match, so a longer extension must stand before its own
// beginning: ".rmvb" before ".rm", ".mpeg" before ".mpe", ".ram" before ".ra".
constexpr std::array<std::u16string_view, 19> kMediaExtensions = {
    u".rmvb", u".mpeg", u".mpga", u".ram", u".wav", u".mp2", u".mp3", u".mpg", u".mpe", u".mov",
    u".avi",  u".asf",  u".wmv",  u".flv", u".mp4", u".wma", u".mkv", u".rm",  u".ra"};

std::vector<std::u16string> Split(const std::u16string& text, const std::u16string& separator) {
  std::vector<std::u16string> pieces;
  SplitString(text, separator, pieces, false);
  return pieces;
}

bool EndsWith(const std::u16string& text, const std::u16string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::u16string Parameter(const VodLinkParameters& parameters, const std::u16string& key) {
  auto found = parameters.find(key);
  return found == parameters.end() ? std::u16string() : found->second;
}

template <typename Number>
bool DecodeNumber(const std::u16string& text, Number& value) {
  uint8_t field[sizeof(Number)];
  // Reversing puts the least significant byte first, so the zero padding lands on the high side:
  // "1F4" becomes bytes 01 F4, then F4 01 00 00, which the loop reads from the top as 500.
  if (!DecodeLinkHexField(sizeof(Number), text, true, field)) return false;
  value = 0;
  for (size_t i = sizeof(Number); i > 0; --i) value = static_cast<Number>(value << 8 | field[i - 1]);
  return true;
}

template <size_t N>
bool DecodeBytes(const std::u16string& text, std::array<uint8_t, N>& bytes) {
  // Without reversal a short text fills the front and leaves zeros behind it: "AB" gives AB 00 00
  // and so on.
  return DecodeLinkHexField(N, text, false, bytes.data());
}

bool DecodeDecimal(const std::u16string& text, uint64_t limit, uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
    // The value stays within the limit before each multiplication, so it cannot wrap for the
    // limits used here, 65535 and 0x7FFFFFFF; a limit near the 64-bit maximum would break that.
    if (value > limit) return false;
  }
  return true;
}

bool ParseHostPiece(const std::u16string& piece, CVodLinkInfo& info) {
  const std::vector<std::u16string> parts = Split(piece, u":");
  if (parts.empty() || parts.size() > 2) return false;
  info.host = parts[0];
  // Without a port part info.port keeps the value it had, which is 80 in a fresh CVodLinkInfo.
  if (parts.size() == 2) {
    uint64_t port = 0;
    if (!DecodeDecimal(parts[1], 65535, port)) return false;
    info.port = static_cast<uint16_t>(port);
  }
  return true;
}

bool ParseLinkType(const std::u16string& piece, int32_t& type) {
  uint64_t value = 0;
  if (!DecodeDecimal(piece, 0x7FFFFFFF, value)) return false;
  type = static_cast<int32_t>(value);
  return true;
}

// Type 2: fixed head and tail of 1024 bytes.
bool ParseLayoutA(const std::vector<std::u16string>& pieces, CVodLinkInfo& info) {
  // Head and tail need 2048 bytes together; a smaller size would make the unsigned subtractions
  // below wrap. Exactly 2048 leaves an empty middle.
  if (info.fileSize < 2048) return false;
  info.headOffset = 0, info.headLength = 1024;
  // A file of 5000 bytes gets a middle of 2952 bytes at 1024 and its tail at 3976.
  info.middleOffset = 1024, info.middleLength = info.fileSize - 2048;
  info.tailOffset = info.fileSize - 1024, info.tailLength = 1024;
  // The block size is optional here. In a link of only eight pieces, piece 6 is the check value,
  // whose 32 digits are too long for a 4-byte number, so the default applies.
  if (!DecodeNumber(pieces[6], info.blockSize)) info.blockSize = kDefaultBlockSize;
  info.playParam1 = 1024;
  info.playParam2 = 100;
  info.playParam3 = info.fileSize - 1024;
  return true;
}

// Pieces 6-11: a, b, block size, two play parameters and a sixth number,
// then the check value and the name.
bool ParseSixNumbers(const std::vector<std::u16string>& pieces, CVodLinkInfo& info, uint32_t& a,
                     uint32_t& b, uint64_t& sixth) {
  // The count is tested first so that the indexes up to 11 exist. Numbers go straight into info,
  // even when a later one fails.
  return pieces.size() >= 14 && DecodeNumber(pieces[6], a) && DecodeNumber(pieces[7], b) &&
         DecodeNumber(pieces[8], info.blockSize) && DecodeNumber(pieces[9], info.playParam1) &&
         DecodeNumber(pieces[10], info.playParam2) && DecodeNumber(pieces[11], sixth);
}

bool ParseLayoutB(const std::vector<std::u16string>& pieces, CVodLinkInfo& info) {
  uint32_t a = 0, b = 0;
  uint64_t c = 0;
  if (!ParseSixNumbers(pieces, info, a, b, c)) return false;
  // c + b <= fileSize, written so that the sum cannot wrap.
  if (c <= a || c > info.fileSize || b > info.fileSize - c) return false;
  // Here a is the head length and c the start of the tail; b only moves playParam3. With size
  // 10000, a = 1000, c = 9000 and b = 500, the middle is 8000, the tail 1000 and playParam3 9500.
  info.headOffset = 0, info.headLength = a;
  info.middleOffset = a, info.middleLength = c - a;
  info.tailOffset = c, info.tailLength = info.fileSize - c;
  info.playParam3 = info.fileSize - b;
  return true;
}

bool ParseLayoutC(const std::vector<std::u16string>& pieces, CVodLinkInfo& info) {
  uint32_t a = 0, b = 0;
  if (!ParseSixNumbers(pieces, info, a, b, info.playParam3)) return false;
  // Testing b first keeps fileSize - b from wrapping. Here b is the tail length: size 10000, a =
  // 1000 and b = 500 give a middle of 8500 and a tail at 9500.
  if (b > info.fileSize || a > info.fileSize - b) return false;
  info.headOffset = 0, info.headLength = a;
  info.middleOffset = a, info.middleLength = info.fileSize - b - a;
  info.tailOffset = info.fileSize - b, info.tailLength = b;
  return true;
}

bool CheckSecondValue(const std::vector<std::u16string>& pieces, const VodCheckValue& first,
                      CVodLinkInfo& info) {
  const size_t count = pieces.size();
  // Fourteen pieces have no room for a second value, so there is nothing to compare; longer links
  // of types other than 1 and 10000 are accepted without it as well.
  if (count <= 14) return true;
  if (info.linkType != 1 && info.linkType != 10000) return true;
  if (count < 16) return false;
  // The last three pieces are the second value, the first value and the name. With 17 pieces, 12
  // and 13 are hashed, then 15, and the result must equal piece 14.
  std::vector<std::u16string> texts(pieces.begin() + 12, pieces.end() - 3);
  texts.push_back(pieces[count - 2]);
  info.secondCheck = pieces[count - 3];
  std::array<uint8_t, 16> given{};
  return DecodeBytes(info.secondCheck, given) && given == ContinueVodCheckValue(first, texts);
}

bool ParseQuery(const std::u16string& link, std::vector<std::u16string>& pieces,
                VodLinkParameters& parameters) {
  pieces = Split(link, u"?");
  if (pieces.size() < 2 || pieces[0].find(u'.') == std::u16string::npos) return false;
  for (const std::u16string& part : Split(pieces[1], u"&")) {
    const std::vector<std::u16string> sides = Split(part, u"=");
    // A part without exactly two sides is skipped, and a repeated key keeps its last value.
    if (sides.size() == 2) parameters[sides[0]] = sides[1];
  }
  // The caller's map is not cleared beforehand, so an entry it already held counts here too.
  return parameters.count(u"type") > 0;
}

void AppendExtension(CVodLinkInfo& info) {
  if (!EndsWith(info.name, info.ext)) info.name += info.ext;
}

bool ParseHvod(const std::u16string& link, const VodLinkParameters& parameters,
               CVodLinkInfo& info) {
  // The gcid is optional: a text that does not decode is ignored and leaves info.gcid as it was.
  if (parameters.count(u"gcid") > 0) DecodeBytes(Parameter(parameters, u"gcid"), info.gcid);
  if (parameters.count(u"tcid") == 0) return false;
  const std::u16string tcid = Parameter(parameters, u"tcid");
  const std::u16string name = Parameter(parameters, u"name");
  const std::u16string ext = Parameter(parameters, u"ext");
  if (!name.empty()) {
    info.url = Parameter(parameters, u"url");
    info.name = name;
    info.ext = ext;
    AppendExtension(info);
  } else {
    const std::u16string url = Parameter(parameters, u"url");
    if (url.empty() || !ParsePlainLinkUrl(url, info)) return false;
    // The "ext" parameter wins over the extension in the URL: a name ending in "a.dat" with ext
    // ".mp4" becomes "a.dat.mp4".
    if (!ext.empty() && !EqualsIgnoreAsciiCase(ext, info.ext)) {
      info.ext = ext;
      AppendExtension(info);
    }
  }
  // gcidText takes the tcid as text here, whereas the path form stores raw GCID bytes in it.
  WideToAnsi(tcid.data(), tcid.size(), info.gcidText);
  if (!DecodeBytes(tcid, info.tcid)) return false;
  // This says only that the tcid decoded; a bad file size can still make the result FALSE
  // afterwards.
  info.verified = 1;
  if (!DecodeNumber(Parameter(parameters, u"filesize"), info.fileSize)) return false;
  // This searches the whole link rather than the name, and a match changes info.name along with
  // the extension.
  if (info.ext.empty()) TakeMediaExtension(link, info);
  return true;
}

}  // namespace

bool DecodeLinkHexField(size_t capacity, const std::u16string& text, bool reverse,
                        uint8_t* field) {
  if (text.empty()) return false;
  const std::u16string digits = text.size() % 2 != 0 ? u"0" + text : text;
  const size_t count = digits.size() / 2;
  // A text that is too long is refused rather than cut, even if its leading digits are zeros.
  if (count > capacity) return false;
  std::vector<uint8_t> bytes(count);
  if (HexStringToBytes(digits.data(), digits.size(), bytes.data(), bytes.size()) < 0) {
    return false;
  }
  if (reverse) std::reverse(bytes.begin(), bytes.begin() + std::min(count, kMaxReversedBytes));
  // The field is cleared only once the text has proved valid, so a failed call leaves it
  // untouched.
  std::memset(field, 0, capacity);
  std::copy(bytes.begin(), bytes.end(), field);
  return true;
}

bool TakeMediaExtension(const std::u16string& text, CVodLinkInfo& info) {
  const size_t dot = text.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  const std::u16string tail = ToLowerAscii(text.substr(dot));
  const auto found = std::find_if(kMediaExtensions.begin(), kMediaExtensions.end(),
                                  [&](std::u16string_view ext) {
                                    // The tail has a single dot, at its start, so a match always
                                    // begins there, and trailing text does not hinder it:
                                    // ".mp4?x=1" still matches ".mp4".
                                    return tail.find(ext) != std::u16string::npos;
                                  });
  if (found == kMediaExtensions.end()) return false;
  info.ext = std::u16string(*found);
  const size_t separator = text.find_last_of(u"=\\/:", dot);
  if (separator != std::u16string::npos) {
    info.name = text.substr(separator + 1);
  } else {
    // With no separator before the dot the text supplies no name, so the extension is added to the
    // name info already has.
    info.name += info.ext;
  }
  return true;
}

bool ParsePlainLinkUrl(const std::u16string& url, CVodLinkInfo& info) {
  CParsedUrl parts;
  if (url.empty() || url.back() == u' ' || !ParseUrlParts(url, kCodePageUnknown, parts)) {
    return false;
  }
  info.url = url;
  info.host = parts.host;
  // The cast loses nothing, because ParseUrlParts limits the port to 65535.
  info.port = static_cast<uint16_t>(parts.port);
  info.name = parts.GetDirectory() + u"\\" + parts.GetFileName();
  const size_t dot = info.name.rfind(u'.');
  info.ext = dot == std::u16string::npos ? std::u16string() : info.name.substr(dot);
  return true;
}

bool ParsePathFormLink(const std::u16string& text, CVodLinkInfo& info) {
  if (text.empty() || text.back() == u' ') return false;
  const std::vector<std::u16string> pieces = Split(text, u"/");
  if (pieces.size() < 8) return false;  // through the file size, then a check value and a name
  info.url = text;
  // ParseVodLinkUrl runs this twice on the same info, so the flag of the first run must not
  // survive a failure of the second.
  info.verified = 0;
  // The file size must be decoded before the layouts, which compute their ranges from it.
  if (!ParseHostPiece(pieces[1], info) || !ParseLinkType(pieces[2], info.linkType) ||
      !DecodeBytes(pieces[3], info.gcid) || !DecodeBytes(pieces[4], info.tcid) ||
      !DecodeNumber(pieces[5], info.fileSize)) {
    return false;
  }
  const bool layout_a = info.linkType == 2;
  const bool laid_out = layout_a                   ? ParseLayoutA(pieces, info)
                        : info.linkType == 10000 ? ParseLayoutC(pieces, info)
                                                 : ParseLayoutB(pieces, info);
  if (!laid_out) return false;
  const std::u16string& name = pieces.back();
  if (name.empty() || name.find(u'.') == std::u16string::npos) return false;
  info.name = name;
  info.ext = name.substr(name.rfind(u'.'));
  std::array<uint8_t, 16> given{};
  const VodCheckValue expected = ComputeVodCheckValue(info.gcid, info.tcid, info.fileSize);
  // The check value is the piece before the name in every layout, so it is found from the end
  // whatever the number of pieces.
  if (!DecodeBytes(pieces[pieces.size() - 2], given) || given != expected) return false;
  if (!layout_a && !CheckSecondValue(pieces, expected, info)) return false;
  info.verified = 1;
  // These are 20 raw bytes that may include zeros, so the string must be used with its size.
  info.gcidText.assign(info.gcid.begin(), info.gcid.end());
  return true;
}

bool ParseVodLinkUrl(const std::u16string& link, CVodLinkInfo& info,
                     VodLinkParameters& parameters) {
  std::vector<std::u16string> pieces;
  if (!ParseQuery(link, pieces, parameters)) return false;
  const std::u16string type = parameters[u"type"];
  if (type == u"vod") {
    if (!ParsePathFormLink(pieces[0], info)) return false;
    const std::u16string name = info.name;
    // The second run drops the last extension, then the first run's name is put back. For
    // "movie.rmvb.mp4" the name stays whole while ext becomes ".rmvb" and url ends in
    // "movie.rmvb"; a name with a single dot fails here, as nothing with a dot remains.
    if (!ParsePathFormLink(pieces[0].substr(0, pieces[0].rfind(u'.')), info)) return false;
    info.name = name;
    return true;
  }
  if (type == u"hvod") return ParseHvod(link, parameters, info);
  return false;
}

bool IsOfflineServerUrl(const std::u16string& url) {
  const auto hosts = platform::ReadSetting("OFFLINE_SERVER_HOSTS");
  if (!hosts) return false;
  for (const std::u16string& host : Split(Utf8ToWideString(*hosts), u"|")) {
    // The host is searched for anywhere in the URL and with exact case, so a match in the path or
    // query counts too.
    if (url.find(host) != std::u16string::npos) return true;
  }
  return false;
}

bool ParseOfflineServerUrl(const std::u16string& link, CVodLinkInfo& info,
                           VodLinkParameters& parameters) {
  std::vector<std::u16string> pieces;
  if (!IsOfflineServerUrl(link) || !ParseQuery(link, pieces, parameters)) return false;
  // Unlike in ParseVodLinkUrl there is one run only, so name and extension both come from the full
  // last piece.
  return parameters[u"type"] == u"vod" && ParsePathFormLink(pieces[0], info);
}

}  // namespace tessary
