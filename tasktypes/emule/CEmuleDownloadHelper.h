#pragma once

// The process-wide Emule download helper. The kernel takes it at its first
// phase and binds it to itself; its services come with the Emule task type
// and answer E_NOTIMPL until then. Owning thread only.

#include <span>

#include "platform/com/InterfaceEntry.h"
#include "tasktypes/CDownloadHelperBase.h"
#include "tasktypes/emule/IEmuleDownloadHelper.h"

namespace QzTessary {

class CEmuleDownloadHelper : public CDownloadHelperBase<CEmuleDownloadHelper>, public IEmuleDownloadHelper {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  HRESULT ParseEd2kUrl(BSTR link, IEd2kUrlInfo** info) override;
  HRESULT ParseEd2kServerUrl(BSTR link, BSTR* server, USHORT* port) override;
  HRESULT SetConfigurationFilePath(BSTR path) override;
  HRESULT GetConfigurationFilePath(BSTR* path) override;
  HRESULT ImportUserCreditAsync(BSTR file, IEmuleDownloadHelperImportUserCreditCallback* callback,
                                ULONG cookie) override;
  HRESULT SetCryptMode(ULONG mode) override;
  HRESULT GetCryptMode(ULONG* mode) override;
  HRESULT EnableCompression(BOOL enable) override;
  HRESULT IsCompressionEnabled() override;
  HRESULT SetSecureIdentFlags(ULONG flags) override;
  HRESULT GetSecureIdentFlags(ULONG* flags) override;
  HRESULT EnableKad(BOOL enable) override;
  HRESULT IsKadEnabled() override;
  HRESULT EnableEd2kServer(BOOL enable) override;
  HRESULT IsEd2kServerEnabled() override;
  HRESULT EnableAich(BOOL enable) override;
  HRESULT IsAichEnabled() override;
  HRESULT SetKadPort(USHORT port) override;
  HRESULT GetKadPort(USHORT* port) override;
  HRESULT SetNickName(BSTR name) override;
  HRESULT GetNickName(BSTR* name) override;
  HRESULT ConnectServer() override;
  HRESULT CreateTaskImporter(BSTR path, BSTR secondPath, IEmuleTaskImporter** importer) override;
};

}  // namespace QzTessary
