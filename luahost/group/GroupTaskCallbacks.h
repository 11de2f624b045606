#pragma once

// The completion of a group's sub-task load: "ItemLoaded" (group, cookie,
// task) for each sub-task, then "Complete" (group, result, cookie).
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
#include "tasktypes/group/IGroupTask.h"

namespace tessary::luahost {

class CGroupTaskLoadSubTaskCallbackImpl : public CLuaCallbackT<IGroupTaskLoadSubTaskCallback> {
 public:
  CGroupTaskLoadSubTaskCallbackImpl();
  HRESULT ItemLoaded(IGroupTask* group, ULONG cookie, ITask* task) override;
  HRESULT Complete(IGroupTask* group, HRESULT result, ULONG cookie) override;
};

}  // namespace tessary::luahost
