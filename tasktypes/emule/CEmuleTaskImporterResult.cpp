/*
 * Carries the data file name and the ed2k link of an import to COM callers, who read each through
 * CopyToOut. The data file is fixed at construction, while the link arrives later through SetLink
 * and may be replaced.
 */
#include "tasktypes/emule/CEmuleTaskImporterResult.h"

#include "tasktypes/BstrOut.h"

namespace QzTessary {

using tessary::platform::BstrHolder;

std::span<const tessary::platform::InterfaceEntry> CEmuleTaskImporterResult::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CEmuleTaskImporterResult, IEmuleTaskImporterResult>(),
      tessary::platform::ImplementationEntry<CEmuleTaskImporterResult>(),
  };
  return kMap;
}

// An empty name gives a default-constructed holder instead of one built from empty text.
CEmuleTaskImporterResult::CEmuleTaskImporterResult(std::u16string_view dataFile)
    : dataFile_(dataFile.empty() ? BstrHolder() : BstrHolder(dataFile)) {}

HRESULT CEmuleTaskImporterResult::GetE2kUrl(BSTR* link) {
  owner_.DCheckCalledOnOwningThread();
  return CopyToOut(link_, link);
}

HRESULT CEmuleTaskImporterResult::GetDataFile(BSTR* dataFile) {
  owner_.DCheckCalledOnOwningThread();
  return CopyToOut(dataFile_, dataFile);
}

void CEmuleTaskImporterResult::SetLink(std::u16string_view link) {
  owner_.DCheckCalledOnOwningThread();
  link_ = BstrHolder(link);
}

}  // namespace QzTessary
