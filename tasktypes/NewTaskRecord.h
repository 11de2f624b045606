#pragma once

// The end of every task type's creation: the status detail made and filled
// from the main record, then a new id, TS_StandBy and the creation time. A
// failure unlinks the main object from its record, so that nothing of the
// task is left behind.
//
// Threads: owning thread only.

#include "tessary/WinTypes.h"

namespace QzTessary {

class CTask;
class CTaskMgr;

HRESULT CompleteNewTask(CTask& task, CTaskMgr& taskMgr);

}  // namespace QzTessary
