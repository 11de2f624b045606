/*
 * Gives the host its URL services before a P2sp task exists, and opens importers for unfinished
 * downloads. Each call first checks that it runs on the owning thread, then its pointers, and only
 * then does the work. URLs pass through a plain record on their way to and from the COM setting
 * objects. No call here keeps state between calls.
 */
#include "tasktypes/p2sp/CP2spDownloadHelper.h"

#include <optional>
#include <string>

#include "foundation/util/AsciiCase.h"
#include "foundation/util/PathText.h"
#include "foundation/util/TextConversion.h"
#include "foundation/util/UrlFileName.h"
#include "foundation/util/UrlResult.h"
#include "foundation/util/UrlScheme.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "taskmgr/info/CUrlInfoSetting.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/ImporterTempFile.h"
#include "tasktypes/p2sp/CP2spTaskImporter.h"
#include "tasktypes/p2sp/IssueServerLink.h"
#include "tasktypes/p2sp/P2spUrlRecord.h"

namespace QzTessary {
namespace {

// In UTF-16 units; it limits the names ParseFileNameFromUrlPath can return.
constexpr uint32_t kFileNameBufferLength = 1024;

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CP2spDownloadHelper::InterfaceMap() {
  // Static, because the returned span points into it.
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CP2spDownloadHelper, IP2spDownloadHelper>(),
      tessary::platform::InterfaceEntryFor<CP2spDownloadHelper, IP2spDownloadHelper2>(),
      tessary::platform::ImplementationEntry<CP2spDownloadHelper>(),
  };
  return kMap;
}

HRESULT CP2spDownloadHelper::CreateUrlInfoSetting(IUrlInfoSetting** info) {
  owner_.DCheckCalledOnOwningThread();
  // The null record asks for a setting that is not filled from a parsed URL.
  return CUrlInfoSetting::CreateFromRecord(nullptr, info);
}

HRESULT CP2spDownloadHelper::ParseUrl(const WCHAR* url, ULONG codePage, IUrlInfoSetting** info) {
  owner_.DCheckCalledOnOwningThread();
  // `*info` must be null on entry, so a pointer the caller still holds is not overwritten and
  // leaked.
  if (url == nullptr || info == nullptr || *info != nullptr) return E_INVALIDARG;
  tessary::UrlInfoRecord record{};
  HRESULT parsed = ParseUrlIntoRecord(url, codePage, record);
  // The parser's own code is passed on, and `*info` stays null.
  if (FAILED(parsed)) return parsed;
  return CUrlInfoSetting::CreateFromRecord(&record, info);
}

HRESULT CP2spDownloadHelper::ParseFileNameFromUrlPath(const WCHAR* path, ULONG codePage,
                                                      BSTR* fileName) {
  owner_.DCheckCalledOnOwningThread();
  if (path == nullptr || !IsEmptyOut(fileName)) return E_INVALIDARG;
  std::u16string url;
  // A private link is resolved first, so the name is taken from the address inside it and not from
  // the wrapped text.
  if (!ResolvePrivateLink(path, url, codePage)) return E_FAIL;
  std::u16string name(kFileNameBufferLength, u'\0');
  // Goes in as the buffer's capacity and comes back as the name's length; the resize below cuts
  // the unused rest, so "file.zip" leaves 8 units of 1024.
  auto length = static_cast<uint32_t>(name.size());
  // A name that does not fit the buffer is longer than any file system
  // takes, so it fails here rather than being cut.
  if (tessary::ParseFileNameFromUrlPath(name.data(), &length, url.data(),
                                        static_cast<uint32_t>(url.size()),
                                        codePage) != tessary::kUrlOk) {
    return E_FAIL;
  }
  name.resize(length);
  // Tested after the parsing, on the very text that is returned: a URL can yield text that would
  // act as a path and not as one entry name.
  if (!tessary::platform::IsSafeEntryName(name)) {
    tessary::platform::LogCause("a URL path gives no safe file name");
    return E_FAIL;
  }
  return TextToOut(name, fileName);
}

HRESULT CP2spDownloadHelper::MakeUrl(IUrlInfo* info, BSTR* url) {
  owner_.DCheckCalledOnOwningThread();
  if (info == nullptr || !IsEmptyOut(url)) return E_INVALIDARG;
  tessary::UrlInfoRecord record{};
  // The COM object is copied into a record first, since the URL is built from the record alone.
  HRESULT filled = FillUrlInfoRecord(info, &record);
  if (FAILED(filled)) return filled;
  return MakeUrlFromRecord(record, url);
}

HRESULT CP2spDownloadHelper::IsSchemaSupported(const WCHAR* url) {
  owner_.DCheckCalledOnOwningThread();
  if (url == nullptr) return E_INVALIDARG;
  std::string ansi;
  tessary::WideToAnsi(url, std::char_traits<char16_t>::length(url), ansi);
  // The scheme test reads the scheme with its "://"; text without one has
  // no scheme the engine could download.
  const size_t end = ansi.find("://");
  const std::string scheme = end == std::string::npos ? std::string() : ansi.substr(0, end + 3);
  BOOL supported = FALSE;
  if (tessary::IsSchemaSupported(scheme.data(), static_cast<uint32_t>(scheme.size()), &supported) !=
      tessary::kUrlOk) {
    // A test that could not be made is an error, distinct from the S_FALSE of an unsupported
    // scheme.
    return E_FAIL;
  }
  return supported ? S_OK : S_FALSE;
}

HRESULT CP2spDownloadHelper::CreateTaskImporter(const WCHAR* path, IP2spTaskImporter** importer) {
  owner_.DCheckCalledOnOwningThread();
  if (path == nullptr || importer == nullptr || *importer != nullptr) return E_INVALIDARG;
  // Gives no value for a path that is not one of an unfinished download's files, which counts as a
  // bad argument.
  std::optional<std::u16string> tempFile = ImporterTempFileOf(path);
  if (!tempFile) return E_INVALIDARG;
  return CP2spTaskImporter::Object::CreateInterface(IID_IP2spTaskImporter,
                                                    reinterpret_cast<void**>(importer),
                                                    std::move(*tempFile));
}

HRESULT CP2spDownloadHelper::MakePublishUrl(LONG sourceId, const BYTE* cid, const BYTE* gcid,
                                            ULONGLONG fileSize, const WCHAR* path,
                                            const WCHAR* host, BSTR* url) {
  owner_.DCheckCalledOnOwningThread();
  if (cid == nullptr || gcid == nullptr || !IsEmptyOut(url)) return E_INVALIDARG;
  std::u16string link;
  tessary::MakeIssueServerLink(host, path, cid, fileSize, gcid, sourceId, link);
  // The link builder's result is judged by its text: an empty link means none could be made.
  if (link.empty()) return E_FAIL;
  return TextToOut(link, url);
}

// Accepts the notice and does nothing with the path; callers get S_OK on the owning thread.
HRESULT CP2spDownloadHelper::NotifyHubLocalFileDeleted(const WCHAR*) {
  owner_.DCheckCalledOnOwningThread();
  return S_OK;
}

}  // namespace QzTessary
