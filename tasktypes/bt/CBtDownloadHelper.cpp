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
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(parser);
}

HRESULT CBtDownloadHelper::SetConfigurationFilePath(const WCHAR*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CBtDownloadHelper::GetConfigurationFilePath(BSTR* directory) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(directory);
}

HRESULT CBtDownloadHelper::CreateTaskImporter(const WCHAR*, const WCHAR*, IBtTaskImporter** importer) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(importer);
}

HRESULT CBtDownloadHelper::SetScheduledSeedingPeriod(ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CBtDownloadHelper::GetScheduledSeedingPeriod(ULONG*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CBtDownloadHelper::ParseMagnetUrl(const WCHAR*, BYTE*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CBtDownloadHelper::SetMagnetDownloadSavePath(const WCHAR*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CBtDownloadHelper::GetMagnetDownloadSavePath(BSTR* directory) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(directory);
}

HRESULT CBtDownloadHelper::Reserved12(ULONG, ULONG, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

}  // namespace QzTessary
