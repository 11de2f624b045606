#include "tasktypes/p2sp/P2spUrlRecord.h"

#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/UrlParser.h"
#include "foundation/util/UrlResult.h"
#include "platform/log/DiagnosticLog.h"
#include "tasktypes/BstrOut.h"

namespace QzTessary {
namespace {

constexpr uint32_t kFirstUrlLength = 1024;

// The text of the record in `length` characters; false when it does not
// fit, with `length` then the room the text needs.
bool BuildUrlText(const tessary::UrlInfoRecord& record, std::u16string& text, uint32_t& length) {
  text.assign(length, u'\0');
  return tessary::MakeUrl(text.data(), &length, &record) == tessary::kUrlOk;
}

}  // namespace

bool ResolvePrivateLink(const WCHAR* text, std::u16string& url, ULONG& codePage) {
  url = text;
  if (!tessary::IsCorvanePrivateUrl(url)) return true;
  std::u16string decoded;
  uint32_t detected = codePage;
  if (!tessary::ParseCorvanePrivateUrl(url, decoded, detected)) {
    tessary::platform::LogCause("a private link does not decode");
    return false;
  }
  url = std::move(decoded);
  codePage = detected;
  return true;
}

bool IsTaskUrl(const std::u16string& text, ULONG codePage) {
  static constexpr std::u16string_view kLocalFile = u"file:///";
  std::u16string url;
  if (!ResolvePrivateLink(text.c_str(), url, codePage)) return false;
  if (url.size() > kLocalFile.size() && url.starts_with(kLocalFile)) return true;
  tessary::CParsedUrl parts;
  return tessary::ParseUrlParts(url, codePage, parts) && !parts.host.empty();
}

HRESULT ParseUrlIntoRecord(const WCHAR* text, ULONG codePage, tessary::UrlInfoRecord& record) {
  std::u16string url;
  if (!ResolvePrivateLink(text, url, codePage)) return E_FAIL;
  record = {};
  if (tessary::ParseUrl(url.data(), static_cast<uint32_t>(url.size()), codePage, &record) !=
          tessary::kUrlOk ||
      record.hostLength == 0) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT MakeUrlFromRecord(const tessary::UrlInfoRecord& record, BSTR* url) {
  if (!IsEmptyOut(url)) return E_INVALIDARG;
  std::u16string text;
  uint32_t length = kFirstUrlLength;
  // A text of exactly the first room leaves none for its end, so it is
  // built again too, as a failed first attempt is.
  if (!BuildUrlText(record, text, length) || length == kFirstUrlLength) {
    length += 1;
    if (!BuildUrlText(record, text, length)) return E_FAIL;
  }
  text.resize(length);
  return TextToOut(text, url);
}

}  // namespace QzTessary
