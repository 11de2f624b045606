#pragma once

// The COM interfaces of a magnet task: IMagnetTask begins with the ITask
// slots; IMagnetTaskStatusDetail with the ITaskStatusDetail slots.
// Declaration order is slot order; null out pointers give E_INVALIDARG.
//
// Threads: owning thread only.

#include "tessary/ITask.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/ITaskMgr.h"
#include "tessary/Bstr.h"

inline constexpr IID IID_IMagnetTaskStatusDetail =
    tessary::platform::MakeGuid("{F39CE7F3-FBFC-4BE9-8D14-10428347F16E}");

struct IMagnetTask : ITask {
  // The link as stored (a private link stays wrapped).
  virtual HRESULT GetMagnetUrl(BSTR* link) = 0;

 protected:
  ~IMagnetTask() = default;
};

struct IMagnetTaskStatusDetail : ITaskStatusDetail {
  virtual HRESULT GetTotalResourceCount(ULONG* count) = 0;
  virtual HRESULT GetUsingResourceCount(ULONG* count) = 0;

 protected:
  ~IMagnetTaskStatusDetail() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IMagnetTask>) { return IID_IMagnetTask; }
constexpr IID InterfaceIdOf(std::type_identity<IMagnetTaskStatusDetail>) { return IID_IMagnetTaskStatusDetail; }
