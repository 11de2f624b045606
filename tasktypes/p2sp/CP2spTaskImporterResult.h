#pragma once

// The outcome of a successful P2sp import: the URL the re-import service
// read back, an empty reference URL, no code pages, and the data file the
// unfinished download was writing. Immutable after creation, so a result
// handed out stays as it was when a later import makes a new one.
// Owning thread only.

#include <span>
#include <string_view>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tasktypes/p2sp/IP2spTaskImporterResult.h"

namespace QzTessary {

class CP2spTaskImporterResult : public tessary::platform::ObjectRoot,
                                public IP2spTaskImporterResult {
 public:
  using Object = tessary::platform::ComObject<CP2spTaskImporterResult>;

  static constexpr LONG kNoCodePage = -1;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // An empty `dataFile` is kept as "not known".
  CP2spTaskImporterResult(std::u16string_view url, std::u16string_view dataFile);

  HRESULT GetUrl(BSTR* url, BSTR* referenceUrl) override;
  HRESULT GetDataFile(BSTR* dataFile) override;
  HRESULT GetCodePage(LONG* urlCodePage, LONG* referenceUrlCodePage) override;

 private:
  const tessary::platform::OwningThreadChecker owner_;
  // Immutable after construction.
  const tessary::platform::BstrHolder url_;
  const tessary::platform::BstrHolder referenceUrl_;
  const tessary::platform::BstrHolder dataFile_;
};

}  // namespace QzTessary
