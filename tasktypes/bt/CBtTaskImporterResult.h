#pragma once

// What a Bt import found: the seed file of the unfinished download and the
// folder it was writing into. Set once, when the import succeeds. Owning
// thread only.

#include <span>
#include <string_view>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tasktypes/bt/IBtTaskImporter.h"

namespace QzTessary {

class CBtTaskImporterResult : public tessary::platform::ObjectRoot, public IBtTaskImporterResult {
 public:
  using Object = tessary::platform::ComObject<CBtTaskImporterResult>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // An empty text is kept as "not known".
  CBtTaskImporterResult(std::u16string_view seedFile, std::u16string_view rootPath);

  HRESULT GetSeedFileName(BSTR* seedFile) override;
  HRESULT GetRootPath(BSTR* rootPath) override;

 private:
  const tessary::platform::OwningThreadChecker owner_;
  // Immutable after construction.
  const tessary::platform::BstrHolder seedFile_;
  const tessary::platform::BstrHolder rootPath_;
};

}  // namespace QzTessary
