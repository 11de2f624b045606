#pragma once

// What a client hears of ITaskMgr2::FindTaskFileAsync: one ItemFound per
// found file and key (the task, the file's index in it, the key text and
// its position in the request), then one Complete: S_OK, S_FALSE when
// nothing was found, or a storage failure. Declaration order is slot order
// (0-2 are IUnknown). Called on the owning thread.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct ITask;
struct ITaskMgr;

inline constexpr IID IID_ITaskMgrFindTaskFileCallback =
    tessary::platform::MakeGuid("{6A23C67B-22B7-47C6-91D7-A950EAC5FB8D}");

struct ITaskMgrFindTaskFileCallback : IUnknown {
  virtual HRESULT ItemFound(ITaskMgr* source, ULONG cookie, ITask* task, ULONG fileIndex, BSTR key,
                            ULONG requestIndex) = 0;
  virtual HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskMgrFindTaskFileCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgrFindTaskFileCallback>) {
  return IID_ITaskMgrFindTaskFileCallback;
}
