#pragma once

// One kernel object of an example host: made through DllGetClassObject,
// initialised in a folder, with its task manager, and stopped so that the
// engine has ended before the object goes. Owning thread only.

#include <filesystem>

#include "ClientSupport.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITessary.h"
#include "tessary/TessaryEvents.h"

namespace tessary::example {

class KernelSink final : public StackComObject<ITessaryEvent> {
 public:
  HRESULT OnInitialized(ITessary*) override;
  HRESULT OnUninitializing(ITessary*) override { return S_OK; }
  HRESULT OnUninitialized(ITessary*) override;
  HRESULT OnBusyStateChanged(ITessary*, BOOL) override { return S_OK; }
  HRESULT OnFatalError(ITessary*, LONG code) override;
  HRESULT OnPropertyChanged(ITessary*, LONG) override { return S_OK; }

  bool initialized = false;
  bool uninitialized = false;
};

class Kernel {
 public:
  // Initialises the kernel in `folder` and waits for it.
  HRESULT Start(const std::filesystem::path& folder);
  // Uninitialises it and waits until its engine queue ran dry; false on a timeout.
  bool Stop();

  ITessary* Tessary() const { return kernel_.Get(); }
  ITaskMgr* TaskMgr() const { return taskMgr_.Get(); }

 private:
  KernelSink sink_;
  Held<ITessary> kernel_;
  Held<ITaskMgr> taskMgr_;
};

}  // namespace tessary::example
