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

HRESULT CEmuleDownloadHelper::ParseEd2kUrl(BSTR, IEd2kUrlInfo** info) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(info);
}

HRESULT CEmuleDownloadHelper::ParseEd2kServerUrl(BSTR, BSTR*, USHORT*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::SetConfigurationFilePath(BSTR) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::GetConfigurationFilePath(BSTR* path) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(path);
}

HRESULT CEmuleDownloadHelper::ImportUserCreditAsync(BSTR, IEmuleDownloadHelperImportUserCreditCallback*, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::SetCryptMode(ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::GetCryptMode(ULONG*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::EnableCompression(BOOL) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::IsCompressionEnabled() {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::SetSecureIdentFlags(ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::GetSecureIdentFlags(ULONG*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::EnableKad(BOOL) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::IsKadEnabled() {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::EnableEd2kServer(BOOL) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::IsEd2kServerEnabled() {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::EnableAich(BOOL) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::IsAichEnabled() {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::SetKadPort(USHORT) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::GetKadPort(USHORT*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::SetNickName(BSTR) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::GetNickName(BSTR* name) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(name);
}

HRESULT CEmuleDownloadHelper::ConnectServer() {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::CreateTaskImporter(BSTR, BSTR, IEmuleTaskImporter** importer) {
  owner_.DCheckCalledOnOwningThread();
  return NotBuiltYet(importer);
}

}  // namespace QzTessary
