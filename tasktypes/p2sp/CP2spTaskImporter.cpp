/*
 * Runs a re-import of a temporary download file and turns the engine's answer into a result
 * object. RequestResultAsync packs the importer, the callback and the cookie into one record and
 * passes it as the user pointer; OnReimported takes it back, lets TakeAnswer judge the answer and
 * then completes the callback. GetResult fails until an import has succeeded, and a later failed
 * import leaves the earlier result in place.
 */
#include "tasktypes/p2sp/CP2spTaskImporter.h"

#include <memory>
#include <string_view>

#include "kernel/engine/EngineOperations.h"
#include "platform/log/DiagnosticLog.h"

namespace QzTessary {
namespace {

bool RemoveSuffix(std::u16string_view text, std::u16string_view suffix, std::u16string& rest) {
  if (!text.ends_with(suffix)) return false;
  rest = text.substr(0, text.size() - suffix.size());
  return true;
}

}  // namespace

// What one import keeps until the service answers.
struct CP2spTaskImporter::PendingImport {
  // A counted reference: it keeps the importer from being destroyed between the request and the
  // answer.
  tessary::platform::ComPtr<IP2spTaskImporter> importer;
  tessary::platform::ComPtr<IP2spTaskImporterRequestResultCallback> callback;
  ULONG cookie = 0;
};

std::span<const tessary::platform::InterfaceEntry> CP2spTaskImporter::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CP2spTaskImporter, IP2spTaskImporter>(),
      tessary::platform::ImplementationEntry<CP2spTaskImporter>(),
  };
  return kMap;
}

std::u16string CP2spTaskImporter::DataFileOf(const std::u16string& tempFile) {
  std::u16string dataFile;
  // At most one ending fits: "a.zip.qznq" ends in "znq", not ".nq", so the first try leaves
  // `dataFile` empty and the second gives "a.zip".
  if (!RemoveSuffix(tempFile, u".nq", dataFile)) RemoveSuffix(tempFile, u".qznq", dataFile);
  return dataFile;
}

CP2spTaskImporter::CP2spTaskImporter(std::u16string tempFile)
    : tempFile_(std::move(tempFile)), dataFile_(DataFileOf(tempFile_)) {}

HRESULT CP2spTaskImporter::RequestResultAsync(IP2spTaskImporterRequestResultCallback* callback,
                                              ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  // release() gives the record up as a raw pointer, so OnReimported must run exactly once for each
  // request to free it.
  auto pending = std::make_unique<PendingImport>(PendingImport{this, callback, cookie});
  // A P2sp download has no configuration folder.
  AQDL_ReimportAsync(tempFile_.c_str(), u"", &CP2spTaskImporter::OnReimported, pending.release());
  return S_OK;
}

int CP2spTaskImporter::OnReimported(int result, uint32_t skipped, const char16_t* answer,
                                    const char16_t*, void* user) {
  std::unique_ptr<PendingImport> pending(static_cast<PendingImport*>(user));
  auto* importer = static_cast<CP2spTaskImporter*>(pending->importer.Get());
  // The answer is taken before the callback runs, so a GetResult call made inside Complete already
  // finds the new result.
  HRESULT outcome = importer->TakeAnswer(result, skipped, answer);
  if (pending->callback) pending->callback->Complete(importer, outcome, pending->cookie);
  return 0;
}

HRESULT CP2spTaskImporter::TakeAnswer(int result, uint32_t skipped, const char16_t* answer) {
  owner_.DCheckCalledOnOwningThread();
  // A skipped count fails the import even when `result` is 0.
  if (result != 0 || skipped != 0) {
    tessary::platform::LogCause("re-import failed: result " + std::to_string(result) +
                                ", skipped " + std::to_string(skipped));
    return E_FAIL;
  }
  std::u16string_view url = answer == nullptr ? std::u16string_view() : std::u16string_view(answer);
  // A task cannot be continued without both: an upper-case ".QZNQ", say,
  // names no data file.
  if (url.empty() || dataFile_.empty()) {
    tessary::platform::LogCause("re-import answered no URL or the file names no data file");
    return E_FAIL;
  }
  tessary::platform::ComPtr<CP2spTaskImporterResult::Object> made;
  HRESULT created = CP2spTaskImporterResult::Object::Create(made, url, dataFile_);
  if (FAILED(created)) return E_FAIL;
  result_ = std::move(made);
  return S_OK;
}

HRESULT CP2spTaskImporter::GetResult(IP2spTaskImporterResult** result) {
  owner_.DCheckCalledOnOwningThread();
  // The caller's pointer must be null on entry, so that no reference it still holds is
  // overwritten.
  if (result == nullptr || *result != nullptr) return E_INVALIDARG;
  if (!result_) return E_FAIL;
  *result = result_.Get();
  (*result)->AddRef();
  return S_OK;
}

}  // namespace QzTessary
