#pragma once

// What an Emule import found: the data file the unfinished download was
// writing (known from the temporary file's name) and, once the re-import
// service has read it back, the ed2k link that continues the download.
// Owning thread only.

#include <span>
#include <string_view>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"

namespace QzTessary {

class CEmuleTaskImporterResult : public tessary::platform::ObjectRoot, public IEmuleTaskImporterResult {
 public:
  using Object = tessary::platform::ComObject<CEmuleTaskImporterResult>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // An empty `dataFile` is kept as "not known".
  explicit CEmuleTaskImporterResult(std::u16string_view dataFile);

  HRESULT GetE2kUrl(BSTR* link) override;
  HRESULT GetDataFile(BSTR* dataFile) override;

  void SetLink(std::u16string_view link);

 private:
  const tessary::platform::OwningThreadChecker owner_;
  // Immutable after construction.
  const tessary::platform::BstrHolder dataFile_;
  // Owning thread only.
  tessary::platform::BstrHolder link_;
};

}  // namespace QzTessary
