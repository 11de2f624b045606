#pragma once

// The holders of the task manager and the category manager: the manager's
// interface with one reference, and the manager's embedded event sinks.
// Each is made once, kept by the kernel holder and never freed, so the
// listeners attached through one script object are those of every other.
//
// Threads: the owning thread.

#include "luahost/sink/CategoryMgrSinks.h"
#include "luahost/sink/TaskMgrSinks.h"

struct ITaskMgr;
struct ICategoryMgr;

namespace tessary::luahost {

class CLuaTaskMgr {
 public:
  explicit CLuaTaskMgr(ITaskMgr* manager);
  ITaskMgr* Manager() const { return manager_; }

  CTaskMgrEvent taskMgrEvent;
  CTaskBasicEvent taskBasicEvent;
  CTaskEvent taskEvent;
  CTaskChannelInfoEvent taskChannelInfoEvent;
  CTaskStatusDetailEvent taskStatusDetailEvent;
  CP2spTaskEvent p2spTaskEvent;
  CP2spTaskStatusDetailEvent p2spTaskStatusDetailEvent;
  CBtTaskEvent btTaskEvent;
  CBtTaskStatusDetailEvent btTaskStatusDetailEvent;
  CBtFileEvent btFileEvent;
  CEmuleTaskEvent emuleTaskEvent;
  CEmuleTaskStatusDetailEvent emuleTaskStatusDetailEvent;
  CGroupTaskEvent groupTaskEvent;
  CTaskExtraEvent taskExtraEvent;
  CTaskFileOperatorEvent taskFileOperatorEvent;

 private:
  ITaskMgr* manager_;  // one reference, never given back
};

class CLuaCategoryMgr {
 public:
  explicit CLuaCategoryMgr(ICategoryMgr* manager);
  ICategoryMgr* Manager() const { return manager_; }

  CCategoryMgrEvent categoryMgrEvent;
  CCategoryEvent categoryEvent;
  CCategoryViewEvent categoryViewEvent;

 private:
  ICategoryMgr* manager_;  // one reference, never given back
};

}  // namespace tessary::luahost
