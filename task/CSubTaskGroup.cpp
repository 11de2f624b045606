/*
 * Checks the record's type before the cast; a null main object passes through dynamic_cast as
 * null.
 */
#include "task/CSubTaskGroup.h"

#include "task/CTask.h"
#include "task/CTaskBasic.h"

namespace QzTessary {

CSubTaskGroup* SubTaskGroupOf(const CTaskBasic* group) {
  if (group == nullptr || group->GetTypeField() != TT_Group) return nullptr;
  return dynamic_cast<CSubTaskGroup*>(group->GetMain());
}

}  // namespace QzTessary
