/*
 * Gives listed files one status through a single statement; a lone index is joined as text too,
 * and an empty list still adds the statement.
 */
#include "task/commands/CSetBtTaskFileStatusCommand.h"

#include "task/commands/SetTaskValues.h"

namespace QzTessary {

HRESULT CSetBtTaskFileStatusCommand::Init(uint64_t taskId, int32_t status, std::span<const int32_t> fileIndexes) {
  SetTarget(taskId);
  QzGlobal::CStorageStatementParameter& parameter = AddStatement(123);
  parameter.Values().SetInt32(0, status);
  parameter.Values().SetInt64(1, static_cast<int64_t>(taskId));
  parameter.SetTextParameter(3, JoinDecimal(fileIndexes));
  return S_OK;
}

}  // namespace QzTessary
