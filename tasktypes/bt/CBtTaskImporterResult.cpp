/*
 * Keeps the two texts of an import as BSTR holders filled once by the constructor; each getter
 * checks the thread and lets CopyToOut fill the caller's pointer and choose the return code.
 */
#include "tasktypes/bt/CBtTaskImporterResult.h"

#include "tasktypes/BstrOut.h"

namespace QzTessary {
namespace {

using tessary::platform::BstrHolder;

// An empty view gives a default holder instead of a BSTR of length 0. CBtTaskImporter refuses an
// empty seed file beforehand, but makes no such check on the root path.
BstrHolder KnownOrNull(std::u16string_view text) { return text.empty() ? BstrHolder() : BstrHolder(text); }

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CBtTaskImporterResult::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CBtTaskImporterResult, IBtTaskImporterResult>(),
      tessary::platform::ImplementationEntry<CBtTaskImporterResult>(),
  };
  return kMap;
}

CBtTaskImporterResult::CBtTaskImporterResult(std::u16string_view seedFile, std::u16string_view rootPath)
    : seedFile_(KnownOrNull(seedFile)), rootPath_(KnownOrNull(rootPath)) {}

HRESULT CBtTaskImporterResult::GetSeedFileName(BSTR* seedFile) {
  owner_.DCheckCalledOnOwningThread();
  return CopyToOut(seedFile_, seedFile);
}

HRESULT CBtTaskImporterResult::GetRootPath(BSTR* rootPath) {
  owner_.DCheckCalledOnOwningThread();
  return CopyToOut(rootPath_, rootPath);
}

}  // namespace QzTessary
