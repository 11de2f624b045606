/*
 * Queues one statement per sub-task, group id first and sub-task id second; an empty list queues
 * nothing and still answers S_OK.
 */
#include "task/commands/CGroupTaskInsertTaskCommand.h"

namespace QzTessary {

HRESULT CGroupTaskInsertTaskCommand::Init(uint64_t groupTaskId, std::span<const uint64_t> subTaskIds) {
  for (uint64_t subTaskId : subTaskIds) {
    auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(68);
    parameter->Values().SetInt64(0, static_cast<int64_t>(groupTaskId));
    parameter->Values().SetInt64(1, static_cast<int64_t>(subTaskId));
    AppendStatementParameter(std::move(parameter));
  }
  return S_OK;
}

}  // namespace QzTessary
