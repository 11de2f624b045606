#pragma once

// The imports and result requests of an importer over the engine's re-import
// service, as the Bt and Emule importers run them. Imports are numbered; a
// cancel makes those in flight answer nobody and leaves its code as the
// outcome, and a later import runs as usual. A result request answers once
// the engine calls posted before it are done. Each call in flight holds the
// importer and its callback.
//
// `Importer` embeds one as `runs_` and answers
// TakeAnswer(result, skipped, answer, detail) with the import's outcome;
// `Interface` is the interface the calls hold it by.
//
// Threads: owning thread only: the service answers there, and the callbacks
// are called there.

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/engine/EngineOperations.h"
#include "platform/com/ComPtr.h"

namespace QzTessary {

template <typename Importer, typename Interface, typename ImportCallback, typename RequestCallback>
class ReimportRuns {
 public:
  HRESULT ResultCode() const { return resultCode_; }

  void Import(Importer* importer, const std::u16string& tempFile, const std::u16string& configFolder,
              ImportCallback* callback, ULONG cookie) {
    auto pending = std::make_unique<PendingImport>(PendingImport{importer, callback, cookie, ++lastImport_});
    AQDL_ReimportAsync(tempFile.c_str(), configFolder.c_str(), &OnReimported, pending.release());
  }

  void Cancel(HRESULT cancelled) {
    cancelledThrough_ = lastImport_;
    resultCode_ = cancelled;
  }

  void RequestResult(Importer* importer, RequestCallback* callback, ULONG cookie) {
    auto pending = std::make_unique<PendingRequest>(PendingRequest{importer, callback, cookie});
    AQDL_Null(&OnRequestAnswered, pending.release());
  }

 private:
  struct PendingImport {
    tessary::platform::ComPtr<Interface> importer;
    tessary::platform::ComPtr<ImportCallback> callback;
    ULONG cookie = 0;
    uint64_t number = 0;
  };
  struct PendingRequest {
    tessary::platform::ComPtr<Interface> importer;
    tessary::platform::ComPtr<RequestCallback> callback;
    ULONG cookie = 0;
  };

  static int OnReimported(int result, uint32_t skipped, const char16_t* answer, const char16_t* detail, void* user) {
    std::unique_ptr<PendingImport> pending(static_cast<PendingImport*>(user));
    auto* importer = static_cast<Importer*>(pending->importer.Get());
    ReimportRuns& runs = importer->runs_;
    if (pending->number <= runs.cancelledThrough_) return 0;
    runs.resultCode_ = importer->TakeAnswer(result, skipped, answer, detail);
    if (runs.resultCode_ == S_OK) pending->callback->Progressed(importer, pending->cookie);
    pending->callback->Complete(importer, runs.resultCode_, pending->cookie);
    return 0;
  }

  static int OnRequestAnswered(void* user) {
    std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(user));
    auto* importer = static_cast<Importer*>(pending->importer.Get());
    if (pending->callback) pending->callback->Complete(importer, importer->runs_.resultCode_, pending->cookie);
    return 0;
  }

  HRESULT resultCode_ = E_PENDING;
  uint64_t lastImport_ = 0;
  uint64_t cancelledThrough_ = 0;
};

}  // namespace QzTessary
