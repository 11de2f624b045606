/*
 * Takes a copy of a new group's values and turns it into storage statements: the group's own row,
 * then one statement for each sub-task, then one for each chosen sub-task. Because the command
 * works from the copy, later changes to the group do not reach it.
 */
#include "tasktypes/group/CCreateGroupTaskCommand.h"

#include <memory>

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/commands/SetTaskValues.h"
#include "tasktypes/group/CGroupTask.h"

namespace QzTessary {

CCreateGroupTaskCommand::Rows CCreateGroupTaskCommand::RowsOf(const CGroupTask& group) {
  return Rows{.subTaskIds = group.GetSubTaskIds(),
              .chosenIds = group.GetDownloadSubTaskIds(),
              .downloadInOrder = group.GetDownloadInOrderField(),
              .downloadingSubTaskCount = group.GetDownloadingSubTaskCountField(),
              .smartMoveTimeout = group.GetSmartMoveTimeoutField()};
}

HRESULT CCreateGroupTaskCommand::AppendTypeRows(CTask& task) {
  const int64_t id = static_cast<int64_t>(task.GetBasic()->GetTaskId());
  auto row = std::make_unique<QzGlobal::CStorageStatementParameter>(kGroupRowStatementId);
  row->Values().SetInt64(0, id);
  BindSetTaskValue(row->Values(), 1, U64ListBlob{rows_.subTaskIds});
  row->Values().SetInt32(2, rows_.downloadInOrder ? 1 : 0);
  row->Values().SetInt32(3, static_cast<int32_t>(rows_.downloadingSubTaskCount));
  row->Values().SetInt32(4, static_cast<int32_t>(rows_.smartMoveTimeout));
  AppendStatementParameter(std::move(row));
  // A group with sub-tasks 7 and 9, of which 9 is chosen, appends four statements in all: the
  // group row, two memberships and one choice.
  for (uint64_t subTaskId : rows_.subTaskIds) {
    auto member = std::make_unique<QzGlobal::CStorageStatementParameter>(68);
    member->Values().SetInt64(0, id);
    member->Values().SetInt64(1, static_cast<int64_t>(subTaskId));
    AppendStatementParameter(std::move(member));
  }
  for (uint64_t chosenId : rows_.chosenIds) {
    auto chosen = std::make_unique<QzGlobal::CStorageStatementParameter>(138);
    // The order of values differs from the membership statement: the flag comes first, then the
    // sub-task's id, and the group's id is not bound.
    chosen->Values().SetInt32(0, 1);
    chosen->Values().SetInt64(1, static_cast<int64_t>(chosenId));
    AppendStatementParameter(std::move(chosen));
  }
  return S_OK;
}

}  // namespace QzTessary
