#pragma once

// The completion objects of the task manager's loads. The start-up load: "ItemLoaded"
// (manager, cookie, task) for each task read, then "Complete" (manager,
// result, cookie). The source is the cached task-manager holder.
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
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

}  // namespace tessary::luahost
