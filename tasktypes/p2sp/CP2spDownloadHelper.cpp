#include "tasktypes/p2sp/CP2spDownloadHelper.h"

#include "tasktypes/NotBuiltYet.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CP2spDownloadHelper::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CP2spDownloadHelper, IP2spDownloadHelper>(),
      tessary::platform::ImplementationEntry<CP2spDownloadHelper>(),
  };
  return kMap;
}

HRESULT CP2spDownloadHelper::CreateUrlInfoSetting(IUrlInfoSetting** info) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(info);
}

HRESULT CP2spDownloadHelper::ParseUrl(const WCHAR*, ULONG, IUrlInfoSetting** info) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(info);
}

HRESULT CP2spDownloadHelper::ParseFileNameFromUrlPath(const WCHAR*, ULONG, BSTR* fileName) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(fileName);
}

HRESULT CP2spDownloadHelper::MakeUrl(IUrlInfo*, BSTR* url) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(url);
}

HRESULT CP2spDownloadHelper::IsSchemaSupported(const WCHAR*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CP2spDownloadHelper::CreateTaskImporter(const WCHAR*, IP2spTaskImporter** importer) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(importer);
}

}  // namespace QzTessary
