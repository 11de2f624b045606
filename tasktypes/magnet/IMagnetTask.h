#pragma once

// The COM interfaces of a magnet task: the main object's IMagnetTask (the
// ITask slots, then the link), its status detail with the resource counts,
// and the typed face of its full object, which adds nothing to ITaskExtra.
// Declaration order is slot order.
//
// Threads: owning thread only.

#include "task/ITask.h"
#include "task/ITaskExtra.h"
#include "task/detail/ITaskStatusDetail.h"
#include "taskmgr/ITaskMgr.h"
#include "tessary/Bstr.h"

struct IMagnetTask : ITask {
  // The link as stored (a private link stays wrapped); E_INVALIDARG for a
  // null or filled out pointer.
  virtual HRESULT GetMagnetUrl(BSTR* link) = 0;

 protected:
  ~IMagnetTask() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IMagnetTask>) { return IID_IMagnetTask; }

inline constexpr IID IID_IMagnetTaskStatusDetail =
    tessary::platform::MakeGuid("{F39CE7F3-FBFC-4BE9-8D14-10428347F16E}");

struct IMagnetTaskStatusDetail : ITaskStatusDetail {
  virtual HRESULT GetTotalResourceCount(ULONG* count) = 0;
  virtual HRESULT GetUsingResourceCount(ULONG* count) = 0;

 protected:
  ~IMagnetTaskStatusDetail() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IMagnetTaskStatusDetail>) { return IID_IMagnetTaskStatusDetail; }

namespace QzTessary {

// The full object's typed interface: ITaskExtra itself, under its id.
struct CNullMagnetTaskExtra : ITaskExtra {
 protected:
  ~CNullMagnetTaskExtra() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<CNullMagnetTaskExtra>) { return IID_ITaskExtra; }

}  // namespace QzTessary
