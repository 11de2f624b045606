#include "tasktypes/bt/CBtDownloadHelper.h"

#include "tasktypes/NotBuiltYet.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CBtDownloadHelper::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CBtDownloadHelper, IBtDownloadHelper>(),
      tessary::platform::ImplementationEntry<CBtDownloadHelper>(),
  };
  return kMap;
}

HRESULT CBtDownloadHelper::CreateSeedFileParser(const WCHAR*, IBtSeedFileParser** parser) {
  return NotBuiltYet(parser);
}
HRESULT CBtDownloadHelper::SetConfigurationFilePath(const WCHAR*) { return E_NOTIMPL; }
HRESULT CBtDownloadHelper::GetConfigurationFilePath(BSTR* directory) { return NotBuiltYet(directory); }
HRESULT CBtDownloadHelper::CreateTaskImporter(const WCHAR*, const WCHAR*, IBtTaskImporter** importer) {
  return NotBuiltYet(importer);
}
HRESULT CBtDownloadHelper::SetScheduledSeedingPeriod(ULONG) { return E_NOTIMPL; }
HRESULT CBtDownloadHelper::GetScheduledSeedingPeriod(ULONG*) { return E_NOTIMPL; }
HRESULT CBtDownloadHelper::ParseMagnetUrl(const WCHAR*, BYTE*) { return E_NOTIMPL; }
HRESULT CBtDownloadHelper::SetMagnetDownloadSavePath(const WCHAR*) { return E_NOTIMPL; }
HRESULT CBtDownloadHelper::GetMagnetDownloadSavePath(BSTR* directory) { return NotBuiltYet(directory); }
HRESULT CBtDownloadHelper::Reserved12(ULONG, ULONG, ULONG) { return E_NOTIMPL; }

}  // namespace QzTessary
