#include "tasktypes/bt/CBtTaskImporter.h"

#include <memory>
#include <string_view>

#include "foundation/util/PathText.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/log/DiagnosticLog.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// The service tells no progress of its own.
constexpr LONG kNoProgress = -1;

std::u16string TextOf(const char16_t* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

}  // namespace

// What one import keeps until the service answers.
struct CBtTaskImporter::PendingImport {
  tessary::platform::ComPtr<IBtTaskImporter> importer;
  tessary::platform::ComPtr<IBtTaskImporterImportCallback> callback;
  ULONG cookie = 0;
  uint64_t number = 0;
};

// What one result request keeps until the engine calls before it are done.
struct CBtTaskImporter::PendingRequest {
  tessary::platform::ComPtr<IBtTaskImporter> importer;
  tessary::platform::ComPtr<IBtTaskImporterRequestResultCallback> callback;
  ULONG cookie = 0;
};

std::span<const tessary::platform::InterfaceEntry> CBtTaskImporter::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CBtTaskImporter, IBtTaskImporter>(),
      tessary::platform::ImplementationEntry<CBtTaskImporter>(),
  };
  return kMap;
}

CBtTaskImporter::CBtTaskImporter(std::u16string tempFile, CBtDownloadHelper& helper)
    : tempFile_(std::move(tempFile)), helper_(helper) {}

HRESULT CBtTaskImporter::ImportAsync(IBtTaskImporterImportCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  if (callback == nullptr) return E_INVALIDARG;
  CTaskMgr* taskMgr = helper_.GetTaskMgr();
  // Without a configuration folder the service finds a download only by its
  // own configuration file, which it is then told directly.
  const std::u16string configFolder = taskMgr != nullptr ? taskMgr->GetBtConfigurationFilePath() : std::u16string();
  auto pending = std::make_unique<PendingImport>(PendingImport{this, callback, cookie, ++lastImport_});
  AQDL_ReimportAsync(tempFile_.c_str(), configFolder.c_str(), &CBtTaskImporter::OnReimported, pending.release());
  return S_OK;
}

int CBtTaskImporter::OnReimported(int result, uint32_t skipped, const char16_t* answer, const char16_t* detail,
                                  void* user) {
  std::unique_ptr<PendingImport> pending(static_cast<PendingImport*>(user));
  auto* importer = static_cast<CBtTaskImporter*>(pending->importer.Get());
  if (pending->number <= importer->cancelledThrough_) return 0;
  importer->resultCode_ = importer->TakeAnswer(result, skipped, answer, detail);
  if (importer->resultCode_ == S_OK) pending->callback->Progressed(importer, pending->cookie);
  pending->callback->Complete(importer, importer->resultCode_, pending->cookie);
  return 0;
}

HRESULT CBtTaskImporter::TakeAnswer(int result, uint32_t skipped, const char16_t* answer, const char16_t* detail) {
  owner_.DCheckCalledOnOwningThread();
  if (result != 0 || skipped != 0) {
    tessary::platform::LogCause("Bt re-import failed: result " + std::to_string(result) + ", skipped " +
                                std::to_string(skipped));
    return E_FAIL;
  }
  const std::u16string seedFile = TextOf(answer);
  // No task can be made without its torrent.
  if (seedFile.empty()) {
    tessary::platform::LogCause("Bt re-import answered no seed file");
    return E_FAIL;
  }
  // The service names the download folder; the seed file's folder stands in
  // when it does not.
  std::u16string rootPath = TextOf(detail);
  if (rootPath.empty()) rootPath = tessary::GetDirectoryPart(seedFile);
  tessary::platform::ComPtr<CBtTaskImporterResult::Object> made;
  if (FAILED(CBtTaskImporterResult::Object::Create(made, seedFile, rootPath))) return E_FAIL;
  result_ = std::move(made);
  return S_OK;
}

HRESULT CBtTaskImporter::Cancel() {
  owner_.DCheckCalledOnOwningThread();
  cancelledThrough_ = lastImport_;
  resultCode_ = KRN_E_BT_IMPORT_CANCELLED;
  return S_OK;
}

HRESULT CBtTaskImporter::GetProgress(LONG* progress) {
  owner_.DCheckCalledOnOwningThread();
  if (progress == nullptr) return E_INVALIDARG;
  *progress = kNoProgress;
  return S_OK;
}

HRESULT CBtTaskImporter::RequestResultAsync(IBtTaskImporterRequestResultCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  auto pending = std::make_unique<PendingRequest>(PendingRequest{this, callback, cookie});
  AQDL_Null(&CBtTaskImporter::OnRequestAnswered, pending.release());
  return S_OK;
}

int CBtTaskImporter::OnRequestAnswered(void* user) {
  std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(user));
  auto* importer = static_cast<CBtTaskImporter*>(pending->importer.Get());
  if (pending->callback) pending->callback->Complete(importer, importer->resultCode_, pending->cookie);
  return 0;
}

HRESULT CBtTaskImporter::GetResult(IBtTaskImporterResult** result) {
  owner_.DCheckCalledOnOwningThread();
  if (result == nullptr || *result != nullptr) return E_INVALIDARG;
  if (!result_) return E_FAIL;
  *result = result_.Get();
  (*result)->AddRef();
  return S_OK;
}

}  // namespace QzTessary
