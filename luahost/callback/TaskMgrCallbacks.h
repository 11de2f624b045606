#pragma once

// The completion objects of the task manager's loads. The start-up load: "ItemLoaded"
// (manager, cookie, task) for each task read, then "Complete" (manager,
// result, cookie). The source is the cached task-manager holder.
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
#include "taskmgr/ITaskMgrBatchDestroyTaskCallback.h"
#include "taskmgr/ITaskMgrBatchFindTaskCallback.h"
#include "taskmgr/ITaskMgrFindTaskFileCallback.h"
#include "taskmgr/ITaskMgrLoadInitiallyCallback.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"

namespace tessary::luahost {

class CTaskMgrLoadInitiallyCallbackImpl : public CLuaCallbackT<ITaskMgrLoadInitiallyCallback> {
 public:
  CTaskMgrLoadInitiallyCallbackImpl();
  HRESULT ItemLoaded(ITaskMgr* source, ULONG cookie, ITaskBasic* task) override;
  HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) override;
};

// The completion object of a load of given tasks: "ItemLoaded" (manager,
// cookie, task's main object) for each, then "Complete"; both timed.
class CTaskMgrLoadTaskCallbackImpl : public CLuaCallbackT<ITaskMgrLoadTaskCallback> {
 public:
  CTaskMgrLoadTaskCallbackImpl();
  HRESULT ItemLoaded(ITaskMgr* source, ULONG cookie, ITask* task) override;
  HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) override;
};

// The completion object of a batch destroy: "ItemDestroyed" (manager,
// task, code, cookie) for each task looked at, then "Complete".
class CTaskMgrDestroyTaskCallbackImpl : public CLuaCallbackT<ITaskMgrBatchDestroyTaskCallback> {
 public:
  CTaskMgrDestroyTaskCallbackImpl();
  HRESULT ItemDestroyed(ITaskMgr* source, ITaskBasic* task, HRESULT code, ULONG cookie) override;
  HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) override;
};

// The completion object of both finds: "ItemFound" (manager, cookie, task,
// key text, key position) of a task find, "ItemFound" (manager, cookie,
// task, file index, key text, key position) of a file find, then
// "Complete". A task find's key is a hash for the Bt and Emule kinds, so
// the object is told the kind before the find starts.
class CTaskMgrFindTaskCallbackImpl : public CLuaCallbackT<ITaskMgrBatchFindTaskCallback>,
                                     public ITaskMgrFindTaskFileCallback {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap();

  CTaskMgrFindTaskCallbackImpl();
  void SetKind(LONG kind) { kind_ = kind; }

  HRESULT ItemFound(ITaskMgr* source, ULONG cookie, ITask* task, const BYTE* key, ULONG requestIndex) override;
  HRESULT ItemFound(ITaskMgr* source, ULONG cookie, ITask* task, ULONG fileIndex, BSTR key,
                    ULONG requestIndex) override;
  HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) override;

 private:
  LONG kind_ = -1;  // the search kind of FindTaskAsync; -1 until told
};

}  // namespace tessary::luahost
