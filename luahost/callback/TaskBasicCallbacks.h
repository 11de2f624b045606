#pragma once

// The completion objects of a task's start, stop and load: "Complete" (task,
// result, cookie), the task pushed as a basic-task object.
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
#include "task/ITaskBasic.h"

namespace tessary::luahost {

class CTaskBasicStartCallbackImpl : public CLuaCallbackT<ITaskBasicStartCallback> {
 public:
  CTaskBasicStartCallbackImpl();
  HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) override;
};

class CTaskBasicStopCallbackImpl : public CLuaCallbackT<ITaskBasicStopCallback> {
 public:
  CTaskBasicStopCallbackImpl();
  HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) override;
};

// "Complete" of a task's load, timed under index 9.
class CTaskBasicLoadCallbackImpl : public CLuaCallbackT<ITaskBasicLoadCallback> {
 public:
  CTaskBasicLoadCallbackImpl();
  HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) override;
};

}  // namespace tessary::luahost
