#include "tasktypes/emule/CEmuleDownloadHelper.h"

#include "tasktypes/NotBuiltYet.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CEmuleDownloadHelper::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CEmuleDownloadHelper, IEmuleDownloadHelper>(),
      tessary::platform::ImplementationEntry<CEmuleDownloadHelper>(),
  };
  return kMap;
}

HRESULT CEmuleDownloadHelper::ParseEd2kUrl(BSTR, IEd2kUrlInfo** info) { return NotBuiltYet(info); }
HRESULT CEmuleDownloadHelper::ParseEd2kServerUrl(BSTR, BSTR*, USHORT*) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::SetConfigurationFilePath(BSTR) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::GetConfigurationFilePath(BSTR* path) { return NotBuiltYet(path); }
HRESULT CEmuleDownloadHelper::ImportUserCreditAsync(BSTR, IEmuleDownloadHelperImportUserCreditCallback*, ULONG) {
  return E_NOTIMPL;
}
HRESULT CEmuleDownloadHelper::SetCryptMode(ULONG) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::GetCryptMode(ULONG*) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::EnableCompression(BOOL) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::IsCompressionEnabled() { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::SetSecureIdentFlags(ULONG) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::GetSecureIdentFlags(ULONG*) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::EnableKad(BOOL) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::IsKadEnabled() { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::EnableEd2kServer(BOOL) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::IsEd2kServerEnabled() { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::EnableAich(BOOL) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::IsAichEnabled() { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::SetKadPort(USHORT) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::GetKadPort(USHORT*) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::SetNickName(BSTR) { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::GetNickName(BSTR* name) { return NotBuiltYet(name); }
HRESULT CEmuleDownloadHelper::ConnectServer() { return E_NOTIMPL; }
HRESULT CEmuleDownloadHelper::CreateTaskImporter(BSTR, BSTR, IEmuleTaskImporter** importer) {
  return NotBuiltYet(importer);
}

}  // namespace QzTessary
