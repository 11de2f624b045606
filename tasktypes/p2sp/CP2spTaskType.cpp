/*
 * Ties the P2sp creator and row reader to the task manager: the hooks are installed before either
 * is registered, and the destructor clears both entries while the members still exist.
 */
#include "tasktypes/p2sp/CP2spTaskType.h"

#include "task/TaskStatus.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/p2sp/P2spFullObjectHooks.h"

namespace QzTessary {

CP2spTaskType::CP2spTaskType(CTaskMgr& taskMgr)
    : taskMgr_(taskMgr), creator_(taskMgr, hooks_), reader_(taskMgr, hooks_) {
  InstallP2spFullObjectHooks(hooks_);
  taskMgr_.SetTypeCreator(TT_P2sp, &creator_);
  taskMgr_.SetRowReader(TT_P2sp, &reader_);
}

CP2spTaskType::~CP2spTaskType() {
  taskMgr_.SetTypeCreator(TT_P2sp, nullptr);
  taskMgr_.SetRowReader(TT_P2sp, nullptr);
}

}  // namespace QzTessary
