#include "tasktypes/emule/CEmuleTaskImporter.h"

#include <memory>
#include <string_view>

#include "kernel/engine/EngineOperations.h"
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

// What one import keeps until the service answers.
struct CEmuleTaskImporter::PendingImport {
  tessary::platform::ComPtr<IEmuleTaskImporter> importer;
  tessary::platform::ComPtr<IEmuleTaskImporterImportCallback> callback;
  ULONG cookie = 0;
  uint64_t number = 0;
};

// What one result request keeps until the engine calls before it are done.
struct CEmuleTaskImporter::PendingRequest {
  tessary::platform::ComPtr<IEmuleTaskImporter> importer;
  tessary::platform::ComPtr<IEmuleTaskImporterRequestResultCallback> callback;
  ULONG cookie = 0;
};

std::span<const tessary::platform::InterfaceEntry> CEmuleTaskImporter::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CEmuleTaskImporter, IEmuleTaskImporter>(),
      tessary::platform::ImplementationEntry<CEmuleTaskImporter>(),
  };
  return kMap;
}

std::u16string CEmuleTaskImporter::DataFileOf(const std::u16string& tempFile) {
  std::u16string dataFile;
  if (!RemoveSuffix(tempFile, u".emule.nq", dataFile)) RemoveSuffix(tempFile, u".emule.qznq", dataFile);
  return dataFile;
}

CEmuleTaskImporter::CEmuleTaskImporter(std::u16string tempFile, CEmuleDownloadHelper& helper)
    : tempFile_(std::move(tempFile)), dataFile_(DataFileOf(tempFile_)), helper_(helper) {}

HRESULT CEmuleTaskImporter::ImportAsync(IEmuleTaskImporterImportCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  if (callback == nullptr) return E_INVALIDARG;
  auto pending = std::make_unique<PendingImport>(PendingImport{this, callback, cookie, ++lastImport_});
  AQDL_ReimportAsync(tempFile_.c_str(), helper_.GetConfigurationFilePathField().c_str(),
                     &CEmuleTaskImporter::OnReimported, pending.release());
  return S_OK;
}

int CEmuleTaskImporter::OnReimported(int result, uint32_t skipped, const char16_t* answer, const char16_t*,
                                     void* user) {
  std::unique_ptr<PendingImport> pending(static_cast<PendingImport*>(user));
  auto* importer = static_cast<CEmuleTaskImporter*>(pending->importer.Get());
  if (pending->number <= importer->cancelledThrough_) return 0;
  importer->resultCode_ = importer->TakeAnswer(result, skipped, answer);
  if (importer->resultCode_ == S_OK) pending->callback->Progressed(importer, pending->cookie);
  pending->callback->Complete(importer, importer->resultCode_, pending->cookie);
  return 0;
}

HRESULT CEmuleTaskImporter::TakeAnswer(int result, uint32_t skipped, const char16_t* answer) {
  owner_.DCheckCalledOnOwningThread();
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
  return result_ ? S_OK : CEmuleTaskImporterResult::Object::Create(result_, dataFile_);
}

HRESULT CEmuleTaskImporter::Cancel() {
  owner_.DCheckCalledOnOwningThread();
  cancelledThrough_ = lastImport_;
  resultCode_ = KRN_E_EMULE_IMPORT_CANCELLED;
  return S_OK;
}

HRESULT CEmuleTaskImporter::GetProgress(ULONG* progress) {
  owner_.DCheckCalledOnOwningThread();
  if (progress == nullptr) return E_INVALIDARG;
  *progress = resultCode_ == S_OK ? kProgressDone : 0;
  return S_OK;
}

HRESULT CEmuleTaskImporter::RequestResultAsync(IEmuleTaskImporterRequestResultCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  auto pending = std::make_unique<PendingRequest>(PendingRequest{this, callback, cookie});
  AQDL_Null(&CEmuleTaskImporter::OnRequestAnswered, pending.release());
  return S_OK;
}

int CEmuleTaskImporter::OnRequestAnswered(void* user) {
  std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(user));
  auto* importer = static_cast<CEmuleTaskImporter*>(pending->importer.Get());
  if (pending->callback) pending->callback->Complete(importer, importer->resultCode_, pending->cookie);
  return 0;
}

HRESULT CEmuleTaskImporter::GetResult(IEmuleTaskImporterResult** result) {
  owner_.DCheckCalledOnOwningThread();
  if (result == nullptr || *result != nullptr) return E_INVALIDARG;
  if (FAILED(EnsureResult())) return E_OUTOFMEMORY;
  *result = result_.Get();
  (*result)->AddRef();
  return S_OK;
}

}  // namespace QzTessary
