#pragma once

// The process-wide Bt download helper. The kernel takes it at its first
// phase and binds it to itself; its services come with the Bt task type and
// answer E_NOTIMPL until then. Owning thread only.

#include <span>

#include "platform/com/InterfaceEntry.h"
#include "tasktypes/CDownloadHelperBase.h"
#include "tasktypes/bt/IBtDownloadHelper.h"

namespace QzTessary {

class CBtDownloadHelper : public CDownloadHelperBase<CBtDownloadHelper>, public IBtDownloadHelper {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  HRESULT CreateSeedFileParser(const WCHAR* seedFilePath, IBtSeedFileParser** parser) override;
  HRESULT SetConfigurationFilePath(const WCHAR* directory) override;
  HRESULT GetConfigurationFilePath(BSTR* directory) override;
  HRESULT CreateTaskImporter(const WCHAR* dataPath, const WCHAR* seedFile, IBtTaskImporter** importer) override;
  HRESULT SetScheduledSeedingPeriod(ULONG seconds) override;
  HRESULT GetScheduledSeedingPeriod(ULONG* seconds) override;
  HRESULT ParseMagnetUrl(const WCHAR* link, BYTE* infoHash) override;
  HRESULT SetMagnetDownloadSavePath(const WCHAR* directory) override;
  HRESULT GetMagnetDownloadSavePath(BSTR* directory) override;
  HRESULT Reserved12(ULONG first, ULONG second, ULONG third) override;
};

}  // namespace QzTessary
