#pragma once

// The kernel holder: the native object of the global "Ombrel.Tessary.Tessary",
// holding the one kernel that scripts and native code share, the cached
// holders of the two managers and the kernel's nine event sinks. It lives
// for the whole process and is never released: the global object is never
// collected, and listeners may keep reaching it to the end.
//
// Threads: the owning thread.

#include "luahost/frame/CLuaManagers.h"
#include "luahost/sink/TessarySinks.h"
#include "tessary/ITessary.h"

namespace tessary::luahost {

class CLuaTessary {
 public:
  // The kernel, or null when creating it failed.
  ITessary* Kernel() const { return kernel_; }

  // Null until the first GetTaskMgr / GetCategoryMgr that succeeded.
  CLuaTaskMgr* TaskMgr() const { return taskMgr_; }
  CLuaCategoryMgr* CategoryMgr() const { return categoryMgr_; }
  // Made once from the manager the kernel answered; later calls keep the first.
  CLuaTaskMgr* AdoptTaskMgr(ITaskMgr* manager);
  CLuaCategoryMgr* AdoptCategoryMgr(ICategoryMgr* manager);

  CTessaryEvent event;
  CTessaryGlobalDownloadSpeedEvent globalDownloadSpeedEvent;
  CTessaryGlobalUploadSpeedEvent globalUploadSpeedEvent;
  CTessaryDownloadCrashEvent crashEvent;
  CTessaryDownloadBandwidthEvent downloadBandwidthEvent;
  CTessaryUploadBandwidthEvent uploadBandwidthEvent;
  CTessaryFlowRateEvent flowRateEvent;
  CTessaryBandwidthEvent bandwidthEvent;
  CTessaryZuzezoduDavErrorEvent zuzezoduDavErrorEvent;

 private:
  friend CLuaTessary* GetLuaTessary();
  ITessary* kernel_ = nullptr;  // one reference, never given back
  CLuaTaskMgr* taskMgr_ = nullptr;
  CLuaCategoryMgr* categoryMgr_ = nullptr;
};

// The process's kernel holder, created on first use. A failed kernel
// creation is tried again on the next call, so a passing fault does not
// leave every script without a kernel.
CLuaTessary* GetLuaTessary();

}  // namespace tessary::luahost
