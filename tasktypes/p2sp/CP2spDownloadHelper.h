#pragma once

// The process-wide P2sp download helper: the host's URL services before it
// creates P2sp tasks (taking a URL apart and building one back, the file
// name of a URL path, the schemes the engine downloads, issue-server links)
// and the importer of an unfinished download. The kernel takes it at its
// first phase and binds it to itself. Owning thread only.

#include <span>

#include "platform/com/InterfaceEntry.h"
#include "tasktypes/CDownloadHelperBase.h"
#include "tasktypes/p2sp/IP2spDownloadHelper.h"

namespace QzTessary {

class CP2spDownloadHelper : public CDownloadHelperBase<CP2spDownloadHelper>,
                            public IP2spDownloadHelper,
                            public IP2spDownloadHelper2 {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // One IUnknown for both interfaces, so that callers holding the class
  // itself need not choose one.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return tessary::platform::FindInterface(this, InterfaceMap(), iid, object);
  }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  HRESULT CreateUrlInfoSetting(IUrlInfoSetting** info) override;
  HRESULT ParseUrl(const WCHAR* url, ULONG codePage, IUrlInfoSetting** info) override;
  // The name is refused (E_FAIL) unless it is one safe entry name, so that
  // it can never become a path outside the folder it is saved in.
  HRESULT ParseFileNameFromUrlPath(const WCHAR* path, ULONG codePage, BSTR* fileName) override;
  HRESULT MakeUrl(IUrlInfo* info, BSTR* url) override;
  // S_OK for a scheme the engine downloads, S_FALSE for any other.
  HRESULT IsSchemaSupported(const WCHAR* url) override;
  // For an unfinished download's ".qznq" or ".nq" data file, or its ".cfg"
  // file beside it; the extension in any letter case.
  HRESULT CreateTaskImporter(const WCHAR* path, IP2spTaskImporter** importer) override;

  HRESULT MakePublishUrl(LONG sourceId, const BYTE* cid, const BYTE* gcid, ULONGLONG fileSize,
                         const WCHAR* path, const WCHAR* host, BSTR* url) override;
  HRESULT NotifyHubLocalFileDeleted(const WCHAR* path) override;
};

}  // namespace QzTessary
