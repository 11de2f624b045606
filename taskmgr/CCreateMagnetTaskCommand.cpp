/*
 * Records a new magnet task's link in two places, as the url of the base parameter and in a row of
 * its own beside the task id.
 */
#include "taskmgr/CCreateMagnetTaskCommand.h"

#include <memory>

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CCreateTaskBaseParameter.h"

namespace QzTessary {

void CCreateMagnetTaskCommand::BindTypeColumns(CTask&, CCreateTaskBaseParameter& taskBase) {
  taskBase.Values().SetString(CCreateTaskBaseParameter::kUrl, magnetLink_);
}

HRESULT CCreateMagnetTaskCommand::AppendTypeRows(CTask& task) {
  auto row = std::make_unique<QzGlobal::CStorageStatementParameter>(kMagnetRowStatementId);
  row->Values().SetInt64(0, static_cast<int64_t>(task.GetBasic()->GetTaskId()));
  row->Values().SetString(1, magnetLink_);
  // Both values are set before this, since the move gives the statement away.
  AppendStatementParameter(std::move(row));
  return S_OK;
}

}  // namespace QzTessary
