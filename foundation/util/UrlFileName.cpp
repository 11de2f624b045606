/*
 * Derives a file name from URL text in steps: percent-decoding, trimming, cutting out the last
 * path piece, and keeping its first run of characters a file name may hold. When that run has no
 * dot, the whole piece is searched for a known download extension, and a hit replaces the run.
 * ParseFileNameFromUrlPath narrows the path to its last piece first and hands the result to
 * WriteUrlText for the caller's buffer.
 */
#include "foundation/util/UrlFileName.h"

#include <algorithm>
#include <array>

#include "foundation/util/AsciiCase.h"
#include "foundation/util/CodePageDetection.h"
#include "foundation/util/TextConversion.h"
#include "foundation/util/UrlParser.h"
#include "foundation/util/UrlPercentDecoding.h"
#include "foundation/util/UrlResult.h"

namespace tessary {

namespace {

// Not a cap on the result: a cleaned name this long skips the extension search and is returned
// whole.
constexpr size_t kMaxNameLength = 1024;

// Order decides: an earlier entry that matches wins even when a later one stands further left in
// the text.
constexpr std::array<std::u16string_view, 18> kDownloadExtensions = {
    u".msi", u".asf", u".avi", u".exe", u".iso", u".mp3",  u".mpeg", u".mpg", u".mpga",
    u".ra",  u".rar", u".rm",  u".rmvb", u".tar", u".wma", u".wmp", u".wmv", u".zip"};

// Code units below 0x20 cover tab, CR and LF and every other control code.
bool IsFileNameInvalid(char16_t c) {
  return c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos;
}

bool IsDotsOnly(const std::u16string& name) {
  return std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u'.'; });
}

bool IsNameWalkable(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'$' || c == u'-';
}

bool IsWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string Decode(const std::u16string& text, uint32_t code_page) {
  // Text already holding non-ASCII characters is returned as it stands, with any percent escapes
  // left in.
  if (HasNonAscii(text)) return text;
  const std::string bytes = PercentDecodeAnsi(text);
  const bool high = std::any_of(bytes.begin(), bytes.end(),
                                [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
  // Detection runs only when there are bytes of 0x80 or above and the caller named no specific
  // code page.
  if (high && (code_page == kCodePageUnknown || code_page == kCodePageAnsi)) {
    code_page = DetectCodePage(bytes, kCodePageUnknown);
  }
  if (code_page == kCodePageUnknown) code_page = kCodePageAnsi;
  return CodePageToWideString(code_page, bytes);
}

std::u16string RawName(const std::u16string& text) {
  const size_t question = text.find(u'?');
  const bool search_all = text.find(u"url=") != std::u16string::npos;
  // With "url=" present the search covers the query too: "get?url=h/a.zip?" gives "a.zip?".
  const size_t limit = search_all || question == std::u16string::npos ? text.size() : question;
  // The zero test keeps limit - 1 from wrapping round and searching the whole text.
  const size_t separator =
      limit == 0 ? std::u16string::npos : text.find_last_of(u"\\/", limit - 1);
  const size_t start = separator == std::u16string::npos ? 0 : separator + 1;
  size_t end = text.size();
  if (question != std::u16string::npos) {
    // An '&' ends the name only when the text has a '?', so "a&b.zip" stays whole.
    const size_t ampersand = text.find(u'&', start);
    if (ampersand != std::u16string::npos) end = ampersand;
  }
  return text.substr(start, end - start);
}

std::u16string CleanName(const std::u16string& raw) {
  const auto first = std::find_if_not(raw.begin(), raw.end(), IsFileNameInvalid);
  const auto last = std::find_if(first, raw.end(), IsFileNameInvalid);
  std::u16string name(first, last);
  // A name of dots only would be the folder itself or its parent.
  if (name.empty() || IsDotsOnly(name)) return kDefaultUrlFileName;
  return name;
}

// The first run of name characters that ends in a known extension.
std::u16string FindByExtension(const std::u16string& raw) {
  for (std::u16string_view written : kDownloadExtensions) {
    // Only all-lower and all-upper spellings are tried, so ".Zip" is not found.
    for (const std::u16string& extension : {std::u16string(written), ToUpperAscii(std::u16string(written))}) {
      for (size_t at = raw.find(extension); at != std::u16string::npos;
           at = raw.find(extension, at + 1)) {
        const size_t end = at + extension.size();
        // Keeps ".ra" from matching inside ".rar".
        if (end < raw.size() && !IsWhiteSpace(raw[end]) && raw[end] != u',') continue;
        size_t begin = at;
        while (begin > 0 && IsNameWalkable(raw[begin - 1])) --begin;
        // "a:setup.exe" gives "setup.exe"; an extension with no name character before it is passed
        // over.
        if (at > begin) return raw.substr(begin, end - begin);
      }
    }
  }
  return {};
}

}  // namespace

std::u16string DecodeUrlFileName(const std::u16string& text, uint32_t code_page) {
  std::u16string decoded = Decode(text, code_page);
  const size_t last = decoded.find_last_not_of(u" \t");
  decoded.erase(last == std::u16string::npos ? 0 : last + 1);
  const size_t question = decoded.rfind(u'?');
  // Keeps the '?' itself as a marker for RawName: "a.zip?x=1" becomes "a.zip?".
  if (question != std::u16string::npos) decoded.erase(question + 1);
  const std::u16string raw = RawName(decoded);
  const std::u16string clean = CleanName(raw);
  if (clean.size() >= kMaxNameLength || clean.find(u'.') != std::u16string::npos) return clean;
  const std::u16string found = FindByExtension(raw);
  return found.empty() ? clean : found;
}

int ParseFileNameFromUrlPath(char16_t* out, uint32_t* length, const char16_t* path,
                             uint32_t path_length, uint32_t code_page) {
  if (out == nullptr || length == nullptr || path == nullptr) return kUrlNullArgument;
  std::u16string piece(path, path_length);
  // Without a '?' find gives npos, which erase would reject by throwing, hence the min.
  piece.erase(std::min(piece.find(u'?'), piece.size()));
  const size_t separator = piece.find_last_of(u"\\/");
  if (separator != std::u16string::npos) piece.erase(0, separator + 1);
  return WriteUrlText(DecodeUrlFileName(piece, code_page), out, length);
}

}  // namespace tessary
