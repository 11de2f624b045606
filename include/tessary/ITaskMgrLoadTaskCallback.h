#pragma once

// What a client hears of ITaskMgr::LoadTaskAsync: one ItemLoaded per task
// that reached the asked level (with its main object), then one Complete.
// Declaration order is slot order (0-2 are IUnknown). Called on the owning
// thread.

#include "tessary/Unknown.h"

struct ITask;
struct ITaskMgr;

inline constexpr IID IID_ITaskMgrLoadTaskCallback = tessary::platform::MakeGuid("{B2CE5716-E483-4552-B0DB-AFCF02D816B4}");

// The main object passed is borrowed for the call.
struct ITaskMgrLoadTaskCallback : IUnknown {
  virtual HRESULT ItemLoaded(ITaskMgr* source, ULONG cookie, ITask* task) = 0;
  virtual HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskMgrLoadTaskCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgrLoadTaskCallback>) { return IID_ITaskMgrLoadTaskCallback; }
