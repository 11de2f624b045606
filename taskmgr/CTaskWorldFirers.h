#pragma once

// The sixteen event firers of the task world, which the task manager holds
// and tasks, commands and the kernel fire through. A listener is offered to
// all of them in declaration order, so a sink gets exactly the events of
// the interfaces it answers.
//
// Threads: owning thread only.

#include "foundation/event/TaskEventFirers.h"
#include "tessary/Unknown.h"

namespace QzTessary {

struct CTaskWorldFirers {
  // TRUE when at least one firer's interface is answered by `sink` (each of
  // those holds it once after the call).
  BOOL AttachAll(IUnknown* sink);
  // TRUE when at least one firer's interface is answered by `sink`, whether
  // or not it was attached.
  BOOL DetachAll(IUnknown* sink);
  void ReleaseAllSinks();

  QzGlobal::CTaskMgrEventFirer taskMgr;
  QzGlobal::CTaskBasicEventFirer taskBasic;
  QzGlobal::CTaskEventFirer task;
  QzGlobal::CTaskStatusDetailEventFirer statusDetail;
  QzGlobal::CP2spTaskEventFirer p2spTask;
  QzGlobal::CP2spTaskStatusDetailEventFirer p2spStatusDetail;
  QzGlobal::CBtTaskEventFirer btTask;
  QzGlobal::CBtTaskStatusDetailEventFirer btStatusDetail;
  QzGlobal::CBtFileEventFirer btFile;
  QzGlobal::CEmuleTaskEventFirer emuleTask;
  QzGlobal::CEmuleTaskStatusDetailEventFirer emuleStatusDetail;
  QzGlobal::CGroupTaskEventFirer groupTask;
  QzGlobal::CMagnetTaskStatusDetailEventFirer magnetStatusDetail;
  QzGlobal::CTaskExtraChannelInfoEventFirer channelInfo;
  QzGlobal::CTaskFileOperatorEventFirer fileOperator;
  QzGlobal::CTaskExtraEventFirer taskExtra;

 private:
  // Calls `step` on every firer in declaration order.
  template <class Step>
  void ForEach(Step step);
};

}  // namespace QzTessary
