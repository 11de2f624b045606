#pragma once

// The Emule download helper's interface. Declaration order is slot order.
// Owning thread only.

#include "platform/com/Bstr.h"
#include "tessary/Unknown.h"

struct IEd2kUrlInfo;
struct IEmuleTaskImporter;
struct IEmuleDownloadHelper;

inline constexpr IID IID_IEmuleDownloadHelperImportUserCreditCallback =
    tessary::platform::MakeGuid("{BB087208-E98B-4637-B131-BEF0FA9BBE03}");

struct IEmuleDownloadHelperImportUserCreditCallback : IUnknown {
  virtual HRESULT Complete(IEmuleDownloadHelper* helper, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IEmuleDownloadHelperImportUserCreditCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleDownloadHelperImportUserCreditCallback>) {
  return IID_IEmuleDownloadHelperImportUserCreditCallback;
}

inline constexpr IID IID_IEmuleDownloadHelper =
    tessary::platform::MakeGuid("{AF5DCBBB-8106-4761-BE34-62BCB07FEA58}");

struct IEmuleDownloadHelper : IUnknown {
  virtual HRESULT ParseEd2kUrl(BSTR link, IEd2kUrlInfo** info) = 0;
  virtual HRESULT ParseEd2kServerUrl(BSTR link, BSTR* server, USHORT* port) = 0;
  virtual HRESULT SetConfigurationFilePath(BSTR path) = 0;
  virtual HRESULT GetConfigurationFilePath(BSTR* path) = 0;
  virtual HRESULT ImportUserCreditAsync(BSTR file, IEmuleDownloadHelperImportUserCreditCallback* callback,
                                        ULONG cookie) = 0;
  virtual HRESULT SetCryptMode(ULONG mode) = 0;
  virtual HRESULT GetCryptMode(ULONG* mode) = 0;
  virtual HRESULT EnableCompression(BOOL enable) = 0;
  virtual HRESULT IsCompressionEnabled() = 0;
  virtual HRESULT SetSecureIdentFlags(ULONG flags) = 0;
  virtual HRESULT GetSecureIdentFlags(ULONG* flags) = 0;
  virtual HRESULT EnableKad(BOOL enable) = 0;
  virtual HRESULT IsKadEnabled() = 0;
  virtual HRESULT EnableEd2kServer(BOOL enable) = 0;
  virtual HRESULT IsEd2kServerEnabled() = 0;
  virtual HRESULT EnableAich(BOOL enable) = 0;
  virtual HRESULT IsAichEnabled() = 0;
  virtual HRESULT SetKadPort(USHORT port) = 0;
  virtual HRESULT GetKadPort(USHORT* port) = 0;
  virtual HRESULT SetNickName(BSTR name) = 0;
  virtual HRESULT GetNickName(BSTR* name) = 0;
  virtual HRESULT ConnectServer() = 0;
  virtual HRESULT CreateTaskImporter(BSTR path, BSTR secondPath, IEmuleTaskImporter** importer) = 0;

 protected:
  ~IEmuleDownloadHelper() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleDownloadHelper>) { return IID_IEmuleDownloadHelper; }
