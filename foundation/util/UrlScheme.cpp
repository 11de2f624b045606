#include "foundation/util/UrlScheme.h"

#include "foundation/util/AsciiCase.h"
#include "foundation/util/UrlResult.h"

namespace tessary {

namespace {

struct Scheme {
  const char16_t* text;
  uint32_t id;
  uint32_t port;
};

// The texts must be lower case, because only the looked-up text is lowered, and the ids must agree
// with the kUrlScheme constants.
constexpr Scheme kSchemes[] = {
    {u"http://", 0, 80},    {u"ftp://", 1, 21},    {u"mms://", 2, 1755},
    {u"https://", 3, 443},  {u"mmst://", 4, 1755}, {u"peer://", 5, 3077},
    {u"rtsp://", 6, 554},   {u"rtspt://", 7, 554}, {u"ftps://", 8, 21},
};

}  // namespace

uint32_t GetUrlSchemeId(const std::u16string& scheme) {
  const std::u16string lower = ToLowerAscii(scheme);
  for (const Scheme& known : kSchemes) {
    if (lower == known.text) return known.id;
  }
  return kUrlSchemeUnknown;
}

uint32_t GetDefaultPort(uint32_t scheme_id) {
  for (const Scheme& known : kSchemes) {
    if (known.id == scheme_id) return known.port;
  }
  // An unknown id also answers 80, so this result does not show whether the scheme is known.
  return 80;
}

int IsSchemaSupported(const char* scheme, uint32_t length, BOOL* supported) {
  if (scheme == nullptr || supported == nullptr) return kUrlNullArgument;
  const uint32_t id = GetUrlSchemeId(std::u16string(scheme, scheme + length));
  *supported = id == kUrlSchemeHttp || id == kUrlSchemeFtp || id == kUrlSchemeHttps ||
                       id == kUrlSchemeFtps
                   ? TRUE
                   : FALSE;
  return kUrlOk;
}

}  // namespace tessary
