#pragma once

// What a client hears of ITaskMgr::DestroyTaskAsync: one ItemDestroyed per
// task the batch looked at, then one Complete, last. Codes of ItemDestroyed:
// 0 destroyed and every file the operation concerns is gone (or was to be
// kept); 1 destroyed, but a counted file is still there; KRN_E_TASK_ACTIVE
// not destroyed because the task (or a sub-task of the group) is active; a
// storage failure: not destroyed, its rows and files are still there.
// Declaration order is slot order (0-2 are IUnknown). Called on the owning
// thread.

#include "tessary/Unknown.h"

struct ITaskBasic;
struct ITaskMgr;

inline constexpr IID IID_ITaskMgrBatchDestroyTaskCallback =
    tessary::platform::MakeGuid("{D5A685A5-5661-4778-9CED-256EF32ADB3C}");

struct ITaskMgrBatchDestroyTaskCallback : IUnknown {
  virtual HRESULT ItemDestroyed(ITaskMgr* source, ITaskBasic* task, HRESULT code, ULONG cookie) = 0;
  virtual HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskMgrBatchDestroyTaskCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgrBatchDestroyTaskCallback>) {
  return IID_ITaskMgrBatchDestroyTaskCallback;
}
