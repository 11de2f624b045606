#pragma once

// The process-wide Emule download helper: it parses ed2k file links, keeps
// the folder of the engine's Emule configuration that new and imported
// Emule tasks and the re-import service use, keeps the user's Emule network
// options and announces each option call to the kernel's listeners (which
// read the options back and act on them: nothing here sends them to the
// engine), and makes importers of unfinished Emule downloads. Options and
// the folder live in memory only. Before a kernel is bound the option
// setters store their value and announce nothing.
//
// Threads: owning thread only; the credit import's answer comes back there.

#include <cstdint>
#include <span>
#include <string>

#include "platform/com/BstrHolder.h"
#include "platform/com/InterfaceEntry.h"
#include "tasktypes/CDownloadHelperBase.h"
#include "tasktypes/emule/IEmuleDownloadHelper.h"

namespace QzTessary {

class CEmuleDownloadHelper : public CDownloadHelperBase<CEmuleDownloadHelper>, public IEmuleDownloadHelper {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // The configuration folder, ending in one separator once set; empty
  // before.
  const std::u16string& GetConfigurationFilePathField() const { return configurationPath_; }

  // The link (a private link decoded first) read by the link-parsing
  // library: E_FAIL when it is no ed2k file link, the library is missing or
  // the file name could not name a file.
  HRESULT ParseEd2kUrl(BSTR link, IEd2kUrlInfo** info) override;
  // Not provided: E_NOTIMPL, the out arguments untouched.
  HRESULT ParseEd2kServerUrl(BSTR link, BSTR* server, USHORT* port) override;
  HRESULT SetConfigurationFilePath(BSTR path) override;
  HRESULT GetConfigurationFilePath(BSTR* path) override;
  // No credit file is read: the callback (optional) hears E_FAIL once the
  // engine calls queued before are done.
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
  // `path` names the temporary data file of the unfinished download (or its
  // ".cfg" file beside it); the second path is not used.
  HRESULT CreateTaskImporter(BSTR path, BSTR secondPath, IEmuleTaskImporter** importer) override;

 private:
  struct PendingCreditImport;

  static int OnCreditImportAnswered(void* user);
  // Stores the option and announces `propertyId`.
  template <class Field, class Value>
  HRESULT SetOption(Field& field, Value value, LONG propertyId);
  void Announce(LONG propertyId);

  // Owning thread only.
  std::u16string configurationPath_;
  uint32_t cryptMode_ = 0;
  uint32_t compression_ = 0;
  uint32_t secureIdentFlags_ = 1;
  uint32_t kad_ = 0;
  uint32_t ed2kServer_ = 0;
  uint32_t aich_ = 0;
  uint16_t kadPort_ = 0;
  tessary::platform::BstrHolder nickName_;
};

}  // namespace QzTessary
