#pragma once

// The process-wide P2sp download helper. The kernel takes it at its first
// phase and binds it to itself; its URL services come with the P2sp task
// type and answer E_NOTIMPL until then. Owning thread only.

#include <span>

#include "platform/com/InterfaceEntry.h"
#include "tasktypes/CDownloadHelperBase.h"
#include "tasktypes/p2sp/IP2spDownloadHelper.h"

namespace QzTessary {

class CP2spDownloadHelper : public CDownloadHelperBase<CP2spDownloadHelper>, public IP2spDownloadHelper {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  HRESULT CreateUrlInfoSetting(IUrlInfoSetting** info) override;
  HRESULT ParseUrl(const WCHAR* url, ULONG codePage, IUrlInfoSetting** info) override;
  HRESULT ParseFileNameFromUrlPath(const WCHAR* path, ULONG codePage, BSTR* fileName) override;
  HRESULT MakeUrl(IUrlInfo* info, BSTR* url) override;
  HRESULT IsSchemaSupported(const WCHAR* url) override;
  HRESULT CreateTaskImporter(const WCHAR* path, IP2spTaskImporter** importer) override;
};

}  // namespace QzTessary
