/*
 * Hands the task manager pointers to the three group handlers and takes them back in the
 * destructor body, which runs before those members are destroyed.
 */
#include "tasktypes/group/CGroupTaskType.h"

#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

CGroupTaskType::CGroupTaskType(CTaskMgr& taskMgr)
    : taskMgr_(taskMgr), creator_(taskMgr), reader_(taskMgr), starter_(taskMgr) {
  taskMgr_.SetTypeCreator(TT_Group, &creator_);
  taskMgr_.SetRowReader(TT_Group, &reader_);
  taskMgr_.SetTypeStarter(TT_Group, &starter_);
}

CGroupTaskType::~CGroupTaskType() {
  taskMgr_.SetTypeCreator(TT_Group, nullptr);
  taskMgr_.SetRowReader(TT_Group, nullptr);
  taskMgr_.SetTypeStarter(TT_Group, nullptr);
}

}  // namespace QzTessary
