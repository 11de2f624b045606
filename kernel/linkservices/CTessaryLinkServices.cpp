/*
 * Sorts links and left-over download file names into task types, and turns private links into
 * plain URLs and back. A link is first unwrapped if it is a private one, then tried as a plain
 * URL, and only after that as an eD2k or a magnet link, so the first test that accepts it decides
 * the type. The results of the helpers are mapped to HRESULTs, and texts go out as new BSTRs that
 * the caller frees.
 */
#include "kernel/linkservices/CTessaryLinkServices.h"

#include <memory>
#include <string>
#include <string_view>

#include "foundation/util/AsciiCase.h"
#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/PathText.h"
#include "foundation/util/TextConversion.h"
#include "foundation/util/UrlInfoRecord.h"
#include "foundation/util/UrlParser.h"
#include "foundation/util/UrlScheme.h"

namespace {

using tessary::EqualsIgnoreAsciiCase;

// The task types a link or a partial-download file turns into.
constexpr int kTypeUnknown = 0;
constexpr int kTypeP2sp = 1;
constexpr int kTypeBt = 2;
constexpr int kTypeEmule = 3;

// Becomes -1 once ParseCorvanePrivateUrl casts it to int; ParseUrl also gets it for a text that
// was no private link.
constexpr uint32_t kCodePageNotDetected = 0xFFFFFFFF;

// The extensions a partial-download file ends in.
bool IsPartialDownloadExtension(std::u16string_view extension) {
  return EqualsIgnoreAsciiCase(extension, u"nq") || EqualsIgnoreAsciiCase(extension, u"qznq");
}

// A folder on an FTP server is no download.
bool IsFtpFolder(const tessary::UrlInfoRecord& record) {
  std::u16string_view scheme(record.scheme, record.schemeLength);
  if (!EqualsIgnoreAsciiCase(scheme, u"ftp://") && !EqualsIgnoreAsciiCase(scheme, u"ftps://")) {
    return false;
  }
  // An empty path has no last character to look at, and a bare server is not taken for a folder.
  if (record.pathLength == 0) return false;
  char16_t last = record.path[record.pathLength - 1];
  return last == u'/' || last == u'\\';
}

bool IsDownloadUrl(const std::u16string& url, uint32_t code_page) {
  auto record = std::make_unique<tessary::UrlInfoRecord>();  // 4 KB: not on the stack
  if (tessary::ParseUrl(url.c_str(), static_cast<uint32_t>(url.size()), code_page,
                        record.get()) != 0 ||
      record->hostLength == 0) {
    return false;
  }
  std::string scheme;
  tessary::WideToAnsi(record->scheme, record->schemeLength, scheme);
  BOOL supported = FALSE;
  if (tessary::IsSchemaSupported(scheme.c_str(), static_cast<uint32_t>(scheme.size()),
                                 &supported) != 0 ||
      !supported) {
    return false;
  }
  return !IsFtpFolder(*record);
}

// Uses both parsers as probes: 0 means the text parsed, and the details are released at once
// because only the kind of link matters.
int LinkTaskType(const std::u16string& url) {
  std::string utf8 = tessary::WideToUtf8String(url);
  QZEd2kLinkInfo* ed2k = nullptr;
  if (tessary::ParseEd2kLink(utf8.c_str(), &ed2k) == 0) {
    tessary::ReleaseEd2kLinkInfo(ed2k);
    return kTypeEmule;
  }
  QZMagnetURLInfo* magnet = nullptr;
  if (tessary::ParseMagnetUrl(utf8.c_str(), &magnet) == 0) {
    tessary::ReleaseMagnetUrlInfo(magnet);
    return kTypeBt;
  }
  return kTypeUnknown;
}

// Even an empty text gives a non-null BSTR, so null can only mean that memory ran out.
HRESULT NewBstr(const std::u16string& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

HRESULT CTessaryLinkServices::GetTaskTypeFromUrl(const WCHAR* url, int* type) {
  if (url == nullptr || type == nullptr) return E_INVALIDARG;
  std::u16string text = url;
  uint32_t code_page = kCodePageNotDetected;
  if (tessary::IsCorvanePrivateUrl(url)) {
    std::u16string decoded;
    // The return value is not needed, as an empty decoded text is what counts as failure. The code
    // page set here goes on to ParseUrl with the decoded URL.
    tessary::ParseCorvanePrivateUrl(text, decoded, code_page);
    if (decoded.empty()) {
      *type = kTypeUnknown;
      return E_FAIL;
    }
    text = std::move(decoded);
  }
  if (IsDownloadUrl(text, code_page)) {
    *type = kTypeP2sp;
    return S_OK;
  }
  *type = LinkTaskType(text);
  return *type == kTypeUnknown ? E_FAIL : S_OK;
}

// Goes by the name alone and never opens the file. "film.mkv.bt.nq" has the extension "nq" and,
// with that cut off, the inner extension "bt", so it gives 2; "film.mkv.nq" has the inner "mkv"
// and gives 1.
HRESULT CTessaryLinkServices::GetTaskTypeFromImportingFile(const WCHAR* path, int* type) {
  if (path == nullptr || type == nullptr) return E_INVALIDARG;
  std::u16string name = tessary::GetFileNameFromPath(path);
  std::u16string extension = tessary::GetFileExtension(name);
  if (IsPartialDownloadExtension(extension)) {
    std::u16string inner = tessary::GetFileExtension(tessary::GetFileTitle(name));
    *type = EqualsIgnoreAsciiCase(inner, u"bt")      ? kTypeBt
            : EqualsIgnoreAsciiCase(inner, u"emule") ? kTypeEmule
                                                     : kTypeP2sp;
    return S_OK;
  }
  // The inner extension only has to be a partial-download one here: "a.bt.nq.cfg" gives 1, not 2,
  // and a plain "a.cfg" falls through to 0.
  if (EqualsIgnoreAsciiCase(extension, u"cfg")) {
    std::u16string inner = tessary::GetFileExtension(tessary::GetFileTitle(name));
    if (IsPartialDownloadExtension(inner)) {
      *type = kTypeP2sp;
      return S_OK;
    }
  }
  *type = kTypeUnknown;
  return E_FAIL;
}

HRESULT CTessaryLinkServices::IsCorvanePrivateUrl(const WCHAR* url) {
  if (url == nullptr) return E_INVALIDARG;
  // S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK.
  return tessary::IsCorvanePrivateUrl(url) ? S_OK : S_FALSE;
}

HRESULT CTessaryLinkServices::ParseCorvanePrivateUrl(const WCHAR* link, BSTR* url,
                                                     int* code_page) {
  if (link == nullptr || url == nullptr || code_page == nullptr) return E_INVALIDARG;
  std::u16string decoded;
  uint32_t detected = kCodePageNotDetected;
  if (!tessary::ParseCorvanePrivateUrl(link, decoded, detected)) return S_FALSE;
  HRESULT hr = NewBstr(decoded, url);
  // Written only once the BSTR exists; on S_FALSE or a failed allocation the caller's code page
  // keeps its value.
  if (SUCCEEDED(hr)) *code_page = static_cast<int>(detected);
  return hr;
}

HRESULT CTessaryLinkServices::ParseCorvanePrivateUrlBasic(const WCHAR* link, BSTR* url) {
  int dropped = 0;
  return ParseCorvanePrivateUrl(link, url, &dropped);
}

HRESULT CTessaryLinkServices::MakeCorvanePrivateUrl(const WCHAR* url, BSTR* link) {
  if (url == nullptr || link == nullptr) return E_INVALIDARG;
  std::u16string made;
  if (!tessary::MakeCorvanePrivateUrl(url, made)) return S_FALSE;
  return NewBstr(made, link);
}

HRESULT CTessaryLinkServices::GetUrlFeature(const WCHAR* url, int reserved, VARIANT* record) {
  if (url == nullptr || reserved != 0 || record == nullptr) return E_INVALIDARG;
  BOOL video = tessary::GetUrlFeature(url);
  // Overwrites the fields without clearing the VARIANT first, so the one passed in must own
  // nothing.
  record->vt = VT_BOOL;
  record->wReserved1 = 0;
  record->boolVal = static_cast<VARIANT_BOOL>(video);
  return S_OK;
}
