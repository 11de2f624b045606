#pragma once

// The importer of an unfinished BitTorrent download: it hands the temporary
// file and the Bt configuration folder to the engine's re-import service,
// keeps the outcome (result code and result) and tells the caller. The
// importer and the callback stay alive while a call is in flight. A cancel
// drops the answers of the imports in flight; a later import runs as usual.
//
// Threads: owning thread only: the service answers there, and the callbacks
// are called there.

#include <cstdint>
#include <span>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tasktypes/ReimportRuns.h"
#include "tasktypes/bt/CBtTaskImporterResult.h"
#include "tasktypes/bt/IBtTaskImporter.h"

namespace QzTessary {

class CBtDownloadHelper;

class CBtTaskImporter : public tessary::platform::ObjectRoot, public IBtTaskImporter {
 public:
  using Object = tessary::platform::ComObject<CBtTaskImporter>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // `helper` (not counted: the process-wide helper) gives the configuration
  // folder at each import.
  CBtTaskImporter(std::u16string tempFile, CBtDownloadHelper& helper);

  HRESULT ImportAsync(IBtTaskImporterImportCallback* callback, ULONG cookie) override;
  HRESULT Cancel() override;
  HRESULT GetProgress(LONG* progress) override;
  HRESULT RequestResultAsync(IBtTaskImporterRequestResultCallback* callback, ULONG cookie) override;
  HRESULT GetResult(IBtTaskImporterResult** result) override;

 private:
  using Runs = ReimportRuns<CBtTaskImporter, IBtTaskImporter, IBtTaskImporterImportCallback,
                            IBtTaskImporterRequestResultCallback>;
  friend Runs;

  // S_OK when the service named the seed file.
  HRESULT TakeAnswer(int result, uint32_t skipped, const char16_t* answer, const char16_t* detail);

  const tessary::platform::OwningThreadChecker owner_;
  // Immutable after construction.
  const std::u16string tempFile_;
  CBtDownloadHelper& helper_;
  // Owning thread only.
  Runs runs_;
  tessary::platform::ComPtr<CBtTaskImporterResult::Object> result_;
};

}  // namespace QzTessary
