#pragma once

// The process-wide Bt download helper: seed file parsers, the folder of the
// seed file copies and the seeding period (both kept by the task manager),
// the folder magnet tasks fetch their torrents into, and magnet links to and
// from info hashes. The kernel takes it at its first phase and binds it to
// itself; what needs the task manager fails (E_FAIL) while it is unbound.
// Owning thread only.

#include <span>
#include <string>

#include "platform/com/InterfaceEntry.h"
#include "tasktypes/CDownloadHelperBase.h"
#include "tasktypes/bt/IBtDownloadHelper.h"

namespace QzTessary {

class CTaskMgr;

class CBtDownloadHelper : public CDownloadHelperBase<CBtDownloadHelper>,
                          public IBtDownloadHelper,
                          public IBtDownloadHelper2 {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // One IUnknown for both interfaces, so that callers holding the class
  // itself need not choose one.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return tessary::platform::FindInterface(this, InterfaceMap(), iid, object);
  }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  // The bound kernel's task manager, or null.
  CTaskMgr* GetTaskMgr() const;
  const std::u16string& GetWorkingDirectory() const { return magnetSavePath_; }
  // Assigns without normalising; true when it changed.
  bool SetMagnetDownloadSavePathField(const std::u16string& directory);

  HRESULT CreateSeedFileParser(const WCHAR* seedFilePath, IBtSeedFileParser** parser) override;
  // A '/' is appended unless the text ends in one; an empty text is kept
  // empty, naming no folder.
  HRESULT SetConfigurationFilePath(const WCHAR* directory) override;
  HRESULT GetConfigurationFilePath(BSTR* directory) override;
  HRESULT CreateTaskImporter(const WCHAR* dataPath, const WCHAR* seedFile, IBtTaskImporter** importer) override;
  HRESULT SetScheduledSeedingPeriod(ULONG seconds) override;
  HRESULT GetScheduledSeedingPeriod(ULONG* seconds) override;
  // S_OK with the 20 bytes written; E_FAIL, writing nothing, for a link the
  // link parser does not take.
  HRESULT ParseMagnetUrl(const WCHAR* link, BYTE* infoHash) override;
  HRESULT SetMagnetDownloadSavePath(const WCHAR* directory) override;
  HRESULT GetMagnetDownloadSavePath(BSTR* directory) override;
  HRESULT Reserved12(ULONG first, ULONG second, ULONG third) override;

  HRESULT MakeMagnetUrl(const BYTE* infoHash, BSTR* link) override;

 private:
  // Owning thread only.
  std::u16string magnetSavePath_;
};

}  // namespace QzTessary
