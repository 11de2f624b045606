/*
 * Runs the re-import of one temporary file and keeps what it found. ImportAsync passes the request
 * to runs_, TakeAnswer turns the service's raw answer into a result code and a result object, and
 * GetResult hands that object out. A caller therefore has to wait for an accepted answer before
 * GetResult can succeed.
 */
#include "tasktypes/bt/CBtTaskImporter.h"

#include <string_view>

#include "foundation/util/PathText.h"
#include "platform/log/DiagnosticLog.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// The service tells no progress of its own.
constexpr LONG kNoProgress = -1;

// A null pointer must not reach the string constructor, which would read through it; it counts as
// an empty text here.
std::u16string TextOf(const char16_t* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

}  // namespace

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
  // Refused before a run starts, so a call without a callback has no effect.
  if (callback == nullptr) return E_INVALIDARG;
  CTaskMgr* taskMgr = helper_.GetTaskMgr();
  // Without a configuration folder the service finds a download only by its
  // own configuration file, which it is then told directly.
  const std::u16string configFolder = taskMgr != nullptr ? taskMgr->GetBtConfigurationFilePath() : std::u16string();
  runs_.Import(this, tempFile_, configFolder, callback, cookie);
  return S_OK;
}

HRESULT CBtTaskImporter::TakeAnswer(int result, uint32_t skipped, const char16_t* answer, const char16_t* detail) {
  owner_.DCheckCalledOnOwningThread();
  // Both numbers must be 0: a result of 0 with skipped at 1 is still a failure.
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
  // This must follow the check for an empty seed file, since the fallback takes the folder from
  // that path.
  if (rootPath.empty()) rootPath = tessary::GetDirectoryPart(seedFile);
  tessary::platform::ComPtr<CBtTaskImporterResult::Object> made;
  if (FAILED(CBtTaskImporterResult::Object::Create(made, seedFile, rootPath))) return E_FAIL;
  // Replaced only once the new object exists, so the failure returns above leave result_ as it
  // was.
  result_ = std::move(made);
  return S_OK;
}

HRESULT CBtTaskImporter::Cancel() {
  owner_.DCheckCalledOnOwningThread();
  // S_OK comes back whether or not an import was in flight, and a result already kept stays
  // readable.
  runs_.Cancel(KRN_E_BT_IMPORT_CANCELLED);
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
  runs_.RequestResult(this, callback, cookie);
  return S_OK;
}

// The caller's pointer must be null on entry, so that a reference still held there is not
// overwritten and leaked. On success the caller gets a reference of its own and has to release it;
// result_ keeps its own, so repeated calls can return the same object.
HRESULT CBtTaskImporter::GetResult(IBtTaskImporterResult** result) {
  owner_.DCheckCalledOnOwningThread();
  if (result == nullptr || *result != nullptr) return E_INVALIDARG;
  if (!result_) return E_FAIL;
  *result = result_.Get();
  (*result)->AddRef();
  return S_OK;
}

}  // namespace QzTessary
