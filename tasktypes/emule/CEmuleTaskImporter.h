#pragma once

// The importer of an unfinished Emule download: it hands the temporary data
// file and the Emule configuration folder to the engine's re-import service,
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
#include "tasktypes/emule/CEmuleTaskImporterResult.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"

namespace QzTessary {

class CEmuleDownloadHelper;

class CEmuleTaskImporter : public tessary::platform::ObjectRoot, public IEmuleTaskImporter {
 public:
  using Object = tessary::platform::ComObject<CEmuleTaskImporter>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // The data file a temporary file belongs to: the path without ".emule.nq",
  // or else without ".emule.qznq", letter case counting; empty otherwise.
  static std::u16string DataFileOf(const std::u16string& tempFile);

  // `helper` (not counted: the process-wide helper) gives the configuration
  // folder at each import.
  CEmuleTaskImporter(std::u16string tempFile, CEmuleDownloadHelper& helper);

  HRESULT ImportAsync(IEmuleTaskImporterImportCallback* callback, ULONG cookie) override;
  HRESULT Cancel() override;
  HRESULT GetProgress(ULONG* progress) override;
  HRESULT RequestResultAsync(IEmuleTaskImporterRequestResultCallback* callback, ULONG cookie) override;
  HRESULT GetResult(IEmuleTaskImporterResult** result) override;

  HRESULT GetResultCode() const { return runs_.ResultCode(); }

 private:
  using Runs = ReimportRuns<CEmuleTaskImporter, IEmuleTaskImporter, IEmuleTaskImporterImportCallback,
                            IEmuleTaskImporterRequestResultCallback>;
  friend Runs;

  // S_OK when the service read a link back for a known data file.
  HRESULT TakeAnswer(int result, uint32_t skipped, const char16_t* answer, const char16_t* detail);
  // The result with its data file, made on first use.
  HRESULT EnsureResult();

  const tessary::platform::OwningThreadChecker owner_;
  // Immutable after construction.
  const std::u16string tempFile_;
  const std::u16string dataFile_;
  CEmuleDownloadHelper& helper_;
  // Owning thread only.
  Runs runs_;
  tessary::platform::ComPtr<CEmuleTaskImporterResult::Object> result_;
};

}  // namespace QzTessary
