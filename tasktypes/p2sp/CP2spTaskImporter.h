#pragma once

// The importer of an unfinished P2sp download: it hands the temporary file
// to the engine's re-import service, keeps what the service read back as a
// result and tells the caller. The importer and the callback stay alive
// while an import is in flight; each successful import makes a new result.
// Owning thread only: the service answers on the owning thread, and the
// callback is called there.

#include <span>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tasktypes/p2sp/CP2spTaskImporterResult.h"
#include "tasktypes/p2sp/IP2spTaskImporter.h"

namespace QzTessary {

class CP2spTaskImporter : public tessary::platform::ObjectRoot, public IP2spTaskImporter {
 public:
  using Object = tessary::platform::ComObject<CP2spTaskImporter>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // The data file a temporary file belongs to: the path without ".nq", or
  // else without ".qznq", letter case counting; empty when it has neither.
  static std::u16string DataFileOf(const std::u16string& tempFile);

  // `tempFile` is the data file of the unfinished download with its
  // temporary suffix (not its ".cfg" file).
  explicit CP2spTaskImporter(std::u16string tempFile);

  // A null callback is allowed: the import still runs and keeps its result.
  HRESULT RequestResultAsync(IP2spTaskImporterRequestResultCallback* callback,
                             ULONG cookie) override;
  HRESULT GetResult(IP2spTaskImporterResult** result) override;

 private:
  struct PendingImport;

  static int OnReimported(int result, uint32_t skipped, const char16_t* answer,
                          const char16_t* detail, void* user);
  // S_OK when the service read a URL back and the data file is known.
  HRESULT TakeAnswer(int result, uint32_t skipped, const char16_t* answer);

  const tessary::platform::OwningThreadChecker owner_;
  // Immutable after construction.
  const std::u16string tempFile_;
  const std::u16string dataFile_;
  // Owning thread only: the result of the latest successful import.
  tessary::platform::ComPtr<CP2spTaskImporterResult::Object> result_;
};

}  // namespace QzTessary
