/*
 * Joins the parts of a split URL back into text and cuts its path into folder and file name.
 * BuildUrl sends user and password through PercentEncodeUserInfo, while scheme, host and path go
 * out as stored. Both path getters drop the query first, so a '/' inside a query is not taken for
 * a separator.
 */
#include "foundation/util/CParsedUrl.h"

#include "foundation/util/CorvaneLinkCodec.h"
#include "foundation/util/HexText.h"
#include "foundation/util/UrlScheme.h"

namespace tessary {

namespace {

bool IsUnsafe(char16_t c) {
  return c < 0x20 || c == 0x7F || std::u16string_view(u" \"#%<>[\\]^`{|}~").find(c) !=
                                      std::u16string_view::npos;
}

bool IsReserved(char16_t c) {
  return std::u16string_view(u"$&+,/:;=?@").find(c) != std::u16string_view::npos;
}

// The range check comes before the narrowing: U+0141 would otherwise shrink to 0x41 and pass as
// 'A'.
bool IsHexUnit(char16_t c) { return c < 0x80 && IsHexDigit(static_cast<char>(c)); }

std::u16string PathWithoutQuery(const std::u16string& path) {
  return path.substr(0, path.find(u'?'));
}

}  // namespace

std::u16string PercentEncodeUserInfo(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // An escape already there is copied whole so that it is not encoded twice: "a%40b" stays as it
    // is, while "50%" becomes "50%25".
    if (c == u'%' && i + 2 < text.size() && IsHexUnit(text[i + 1]) && IsHexUnit(text[i + 2])) {
      out += text.substr(i, 3);
      i += 2;
    } else if (c == u'%') {
      out += u"%25";
    } else if (IsUnsafe(c) || IsReserved(c)) {
      out += u'%';
      // Both tests match only units below 0x80, so the mask loses nothing here; '@' becomes "%40".
      AppendHexByte(static_cast<uint8_t>(c & 0xFF), out);
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string CParsedUrl::BuildUrl() const {
  if (port == 0) return {};
  std::u16string url = scheme;
  if (!user.empty() || !password.empty()) {
    url += PercentEncodeUserInfo(user) + u":" + PercentEncodeUserInfo(password) + u"@";
  }
  url += host;
  if (port != GetDefaultPort(GetUrlSchemeId(scheme))) url += u":" + ToDecimalWide(port);
  return url + path;
}

std::u16string CParsedUrl::GetDirectory() const {
  const std::u16string bare = PathWithoutQuery(path);
  const size_t separator = bare.find_last_of(u"\\/");
  // "/a/b.txt?x=1" gives "/a"; "/b.txt" gives an empty folder.
  return separator == std::u16string::npos ? std::u16string() : bare.substr(0, separator);
}

std::u16string CParsedUrl::GetFileName() const {
  const std::u16string bare = PathWithoutQuery(path);
  const size_t separator = bare.find_last_of(u"\\/");
  return separator == std::u16string::npos ? bare : bare.substr(separator + 1);
}

}  // namespace tessary
