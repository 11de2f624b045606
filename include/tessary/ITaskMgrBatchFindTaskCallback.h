#pragma once

// What a client hears of ITaskMgr::FindTaskAsync: one ItemFound per found
// task and key it matched (with the key as the batch keeps it and the key's
// position in the request), then one Complete: S_OK, S_FALSE when nothing
// was found, or a storage failure. Declaration order is slot order (0-2 are
// IUnknown). Called on the owning thread.

#include "tessary/Unknown.h"

struct ITask;
struct ITaskMgr;

inline constexpr IID IID_ITaskMgrBatchFindTaskCallback =
    tessary::platform::MakeGuid("{6726A706-C710-4FBC-926D-DBD962F90EAF}");

struct ITaskMgrBatchFindTaskCallback : IUnknown {
  virtual HRESULT ItemFound(ITaskMgr* source, ULONG cookie, ITask* task, const BYTE* key, ULONG requestIndex) = 0;
  virtual HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskMgrBatchFindTaskCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgrBatchFindTaskCallback>) {
  return IID_ITaskMgrBatchFindTaskCallback;
}
