/*
 * Recovers an unfinished Emule download by running a re-import over its temporary file and keeping
 * what comes back. ImportAsync hands the work to runs_, TakeAnswer judges the answer, and result_
 * collects the data file and the link for GetResult. The data file comes from the temporary file's
 * name alone, so it is known before any import runs.
 */
#include "tasktypes/emule/CEmuleTaskImporter.h"

#include <string_view>

#include "platform/log/DiagnosticLog.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

constexpr ULONG kProgressDone = 100;

bool RemoveSuffix(std::u16string_view text, std::u16string_view suffix, std::u16string& rest) {
  if (!text.ends_with(suffix)) return false;
  rest = text.substr(0, text.size() - suffix.size());
  return true;
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CEmuleTaskImporter::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CEmuleTaskImporter, IEmuleTaskImporter>(),
      tessary::platform::ImplementationEntry<CEmuleTaskImporter>(),
  };
  return kMap;
}

std::u16string CEmuleTaskImporter::DataFileOf(const std::u16string& tempFile) {
  std::u16string dataFile;
  // The second suffix is tried only when the first does not match. Both "a.iso.emule.nq" and
  // "a.iso.emule.qznq" give "a.iso"; any other ending leaves dataFile empty.
  if (!RemoveSuffix(tempFile, u".emule.nq", dataFile)) RemoveSuffix(tempFile, u".emule.qznq", dataFile);
  return dataFile;
}

// dataFile_ is computed from the member tempFile_, because the parameter has been moved from by
// then; tempFile_ must therefore stay declared before dataFile_.
CEmuleTaskImporter::CEmuleTaskImporter(std::u16string tempFile, CEmuleDownloadHelper& helper)
    : tempFile_(std::move(tempFile)), dataFile_(DataFileOf(tempFile_)), helper_(helper) {}

HRESULT CEmuleTaskImporter::ImportAsync(IEmuleTaskImporterImportCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  if (callback == nullptr) return E_INVALIDARG;
  runs_.Import(this, tempFile_, helper_.GetConfigurationFilePathField(), callback, cookie);
  return S_OK;
}

HRESULT CEmuleTaskImporter::TakeAnswer(int result, uint32_t skipped, const char16_t* answer, const char16_t*) {
  owner_.DCheckCalledOnOwningThread();
  // A zero result with skipped items still counts as a failure.
  if (result != 0 || skipped != 0) {
    tessary::platform::LogCause("Emule re-import failed: result " + std::to_string(result) + ", skipped " +
                                std::to_string(skipped));
    return E_FAIL;
  }
  std::u16string_view link = answer == nullptr ? std::u16string_view() : std::u16string_view(answer);
  // A task cannot be continued without both.
  if (link.empty() || dataFile_.empty()) {
    tessary::platform::LogCause("Emule re-import answered no link or the file names no data file");
    return E_FAIL;
  }
  if (FAILED(EnsureResult())) return E_FAIL;
  result_->SetLink(link);
  return S_OK;
}

HRESULT CEmuleTaskImporter::EnsureResult() {
  // The object is made once and then reused, so a later successful import replaces the link in the
  // same object that callers may already hold.
  return result_ ? S_OK : CEmuleTaskImporterResult::Object::Create(result_, dataFile_);
}

HRESULT CEmuleTaskImporter::Cancel() {
  owner_.DCheckCalledOnOwningThread();
  runs_.Cancel(KRN_E_EMULE_IMPORT_CANCELLED);
  return S_OK;
}

// There are no steps in between: progress is 100 while the kept result code is S_OK and 0
// otherwise.
HRESULT CEmuleTaskImporter::GetProgress(ULONG* progress) {
  owner_.DCheckCalledOnOwningThread();
  if (progress == nullptr) return E_INVALIDARG;
  *progress = runs_.ResultCode() == S_OK ? kProgressDone : 0;
  return S_OK;
}

HRESULT CEmuleTaskImporter::RequestResultAsync(IEmuleTaskImporterRequestResultCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  runs_.RequestResult(this, callback, cookie);
  return S_OK;
}

HRESULT CEmuleTaskImporter::GetResult(IEmuleTaskImporterResult** result) {
  owner_.DCheckCalledOnOwningThread();
  if (result == nullptr || *result != nullptr) return E_INVALIDARG;
  // A caller may ask before any import has succeeded; the object then carries the data file name
  // with no link set.
  if (FAILED(EnsureResult())) return E_OUTOFMEMORY;
  *result = result_.Get();
  (*result)->AddRef();
  return S_OK;
}

}  // namespace QzTessary
