/*
 * Registers the Emule creator and row reader with the task manager, and passes null for both in
 * the destructor, before those members are destroyed.
 */
#include "tasktypes/emule/CEmuleTaskType.h"

#include "task/TaskStatus.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

CEmuleTaskType::CEmuleTaskType(CTaskMgr& taskMgr) : taskMgr_(taskMgr), creator_(taskMgr), reader_(taskMgr) {
  taskMgr_.SetTypeCreator(TT_Emule, &creator_);
  taskMgr_.SetRowReader(TT_Emule, &reader_);
}

CEmuleTaskType::~CEmuleTaskType() {
  taskMgr_.SetTypeCreator(TT_Emule, nullptr);
  taskMgr_.SetRowReader(TT_Emule, nullptr);
}

}  // namespace QzTessary
