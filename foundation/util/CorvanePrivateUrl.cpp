/*
 * Recognises, makes and parses private links in UTF-16 text. Making a link goes from UTF-8 bytes
 * to the codec; parsing repairs the padding, decodes to bytes, and only then guesses the code page
 * needed to turn them into text. GetUrlFeature builds on this to test what a link carries.
 */
#include "foundation/util/CorvanePrivateUrl.h"

#include "foundation/util/AsciiCase.h"
#include "foundation/util/CodePageDetection.h"
#include "foundation/util/CorvaneLinkCodec.h"
#include "foundation/util/TextConversion.h"
#include "foundation/vodlink/VodLink.h"

namespace tessary {

namespace {

constexpr std::u16string_view kWidePrefix = u"corvane://";

// The link's base64 text with its padding made whole again.
std::u16string RepairPadding(std::u16string text) {
  // Whatever follows the first '=' is dropped and exactly two are left: "QUE=/" and "QUE===" both
  // become "QUE==".
  const size_t equals = text.find(u'=');
  if (equals != std::u16string::npos) {
    text.erase(equals + 1);
    return text + u"=";
  }
  // With no '=' present, trailing separators are taken to stand where the padding was: "QUE//"
  // becomes "QUE==". Text ending in neither is returned unchanged.
  if (!text.empty() && (text.back() == u'\\' || text.back() == u'/')) {
    while (!text.empty() && text.back() == u'\\') text.pop_back();
    while (!text.empty() && text.back() == u'/') text.pop_back();
    text += u"==";
  }
  return text;
}

}  // namespace

BOOL IsCorvanePrivateUrl(const char16_t* text) {
  if (text == nullptr) return FALSE;
  return IsCorvanePrivateUrl(std::u16string(text));
}

BOOL IsCorvanePrivateUrl(const std::u16string& text) {
  if (text.size() <= kWidePrefix.size()) return FALSE;
  return EqualsIgnoreAsciiCase(std::u16string_view(text).substr(0, kWidePrefix.size()), kWidePrefix)
             ? TRUE
             : FALSE;
}

BOOL MakeCorvanePrivateUrl(const std::u16string& url, std::u16string& link) {
  if (url.empty()) return FALSE;
  link = EncodeCorvanePrivateUrlWide(WideToUtf8String(url).c_str());
  return TRUE;
}

BOOL ParseCorvanePrivateUrl(const std::u16string& link, std::u16string& url,
                            uint32_t& code_page) {
  const std::u16string repaired = RepairPadding(link);
  const std::string bytes = DecodeCorvanePrivateUrlWide(repaired.c_str());
  // Leaving here on empty bytes also means the detection below gets valid arguments, so its result
  // needs no check.
  if (bytes.empty()) return FALSE;
  DetectUrlCodePage(bytes.data(), static_cast<uint32_t>(bytes.size()), &code_page);
  url = CodePageToWideString(code_page, bytes);
  return url.empty() ? FALSE : TRUE;
}

BOOL GetUrlFeature(const std::u16string& url) {
  // Starts as the URL itself, which is what gets tested when a private link decodes to no bytes.
  std::u16string plain = url;
  if (IsCorvanePrivateUrl(url)) {
    uint32_t code_page = 0;
    ParseCorvanePrivateUrl(url, plain, code_page);
  }
  // The parsers need somewhere to write; only their yes or no is used.
  CVodLinkInfo info;
  VodLinkParameters parameters;
  const bool feature = IsOfflineServerUrl(plain) ? ParseOfflineServerUrl(plain, info, parameters)
                                                 : ParseVodLinkUrl(plain, info, parameters);
  return feature ? TRUE : FALSE;
}

}  // namespace tessary
