#pragma once

// The Emule download helper's interface (ITessary::GetEmuleDownloadHelper):
// ed2k link parsing, the folder of the engine's Emule configuration, the
// user's Emule network options and importers of unfinished downloads. The
// options live in memory; each setter fires ITessaryEvent::
// OnPropertyChanged with its TPI_Emule... id, and the engine takes them
// from there. Declaration order is slot order.
//
// Threads: owning thread only; the callback is called there.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IEd2kUrlInfo;
struct IEmuleTaskImporter;
struct IEmuleDownloadHelper;

inline constexpr IID IID_IEmuleDownloadHelperImportUserCreditCallback =
    tessary::platform::MakeGuid("{BB087208-E98B-4637-B131-BEF0FA9BBE03}");

// ImportUserCreditAsync's answer: E_FAIL (no credit file is read).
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
  // The file name, size and hash of an ed2k file link (a private link is
  // decoded first); E_FAIL for any other text.
  virtual HRESULT ParseEd2kUrl(BSTR link, IEd2kUrlInfo** info) = 0;
  // E_NOTIMPL.
  virtual HRESULT ParseEd2kServerUrl(BSTR link, BSTR* server, USHORT* port) = 0;
  // The folder new and imported Emule tasks keep their configuration in;
  // stored with one trailing separator.
  virtual HRESULT SetConfigurationFilePath(BSTR path) = 0;
  virtual HRESULT GetConfigurationFilePath(BSTR* path) = 0;
  // The callback (may be null) hears E_FAIL once the engine calls queued
  // before are done.
  virtual HRESULT ImportUserCreditAsync(BSTR file, IEmuleDownloadHelperImportUserCreditCallback* callback,
                                        ULONG cookie) = 0;
  // The network options, kept and announced; the Is... methods answer S_OK
  // for on.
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
  // Announces TPI_EmuleConnectServer.
  virtual HRESULT ConnectServer() = 0;
  // An importer of the unfinished download whose temporary file (or its
  // ".cfg" beside it) is `path`; `secondPath` is not used.
  virtual HRESULT CreateTaskImporter(BSTR path, BSTR secondPath, IEmuleTaskImporter** importer) = 0;

 protected:
  ~IEmuleDownloadHelper() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleDownloadHelper>) { return IID_IEmuleDownloadHelper; }
