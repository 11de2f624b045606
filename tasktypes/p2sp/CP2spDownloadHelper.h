#pragma once

// The process-wide P2sp download helper. The kernel takes it at its first
// phase and binds it to itself; its URL services come with the P2sp task
// type and answer E_NOTIMPL until then. Owning thread only.

#include <span>

#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "tasktypes/p2sp/IP2spDownloadHelper.h"

struct ITessary;

namespace QzTessary {

class CP2spDownloadHelper : public tessary::platform::ObjectRoot, public IP2spDownloadHelper {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();
  // The one helper of the process, never null.
  static CP2spDownloadHelper* GetInstance();

  // Not counted: the kernel clears it before it goes.
  void SetKernel(ITessary* kernel) { kernel_ = kernel; }
  ITessary* GetKernel() const { return kernel_; }
  void OnEngineRestarted() {}

  HRESULT CreateUrlInfoSetting(IUrlInfoSetting** info) override;
  HRESULT ParseUrl(const WCHAR* url, ULONG codePage, IUrlInfoSetting** info) override;
  HRESULT ParseFileNameFromUrlPath(const WCHAR* path, ULONG codePage, BSTR* fileName) override;
  HRESULT MakeUrl(IUrlInfo* info, BSTR* url) override;
  HRESULT IsSchemaSupported(const WCHAR* url) override;
  HRESULT CreateTaskImporter(const WCHAR* path, IP2spTaskImporter** importer) override;

 private:
  ITessary* kernel_ = nullptr;
};

}  // namespace QzTessary
