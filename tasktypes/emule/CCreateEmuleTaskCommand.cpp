/*
 * Supplies the Emule part of a new task's commit, drawn mainly from the task's main data.
 * BindTypeColumns adds values to the shared base row, while AppendTypeRows makes a separate row
 * that carries the same task id, so the two can be matched again.
 */
#include "tasktypes/emule/CCreateEmuleTaskCommand.h"

#include <memory>

#include "task/CTaskBasic.h"
#include "taskmgr/CCreateTaskBaseParameter.h"
#include "tasktypes/emule/CEmuleTask.h"
#include "tasktypes/emule/CEmuleTaskExtra.h"

namespace QzTessary {

void CCreateEmuleTaskCommand::BindTypeColumns(CTask& task, CCreateTaskBaseParameter& taskBase) {
  const auto& emule = static_cast<CEmuleTask&>(task);
  const EmuleTaskMainData& data = emule.GetEmuleData();
  auto& v = taskBase.Values();
  v.SetString(CCreateTaskBaseParameter::kUrl, data.Ed2kUrl);
  v.SetString(CCreateTaskBaseParameter::kReferenceUrl, data.ReferenceUrl);
  taskBase.SetContentIds(emule.GetCidField(), emule.GetGcidField());
  // The cast gives null when the task has no extra object or one of another type. The statistics
  // column is then not set here, and the commit goes on.
  if (auto* full = dynamic_cast<CEmuleTaskExtra*>(task.GetExtra())) {
    v.SetString(CCreateTaskBaseParameter::kStatisticsReferenceUrl, full->GetEmuleData().StatisticsReferenceUrl);
  }
}

HRESULT CCreateEmuleTaskCommand::AppendTypeRows(CTask& task) {
  const EmuleTaskMainData& data = static_cast<CEmuleTask&>(task).GetEmuleData();
  auto row = std::make_unique<QzGlobal::CStorageStatementParameter>(kEmuleRowStatementId);
  auto& v = row->Values();
  v.Reserve(5);
  v.SetInt64(0, static_cast<int64_t>(task.GetBasic()->GetTaskId()));
  v.SetBlobPtr(1, data.FileHash.data(), data.FileHash.size());
  v.SetString(2, data.ConfigureFilePath);
  v.SetInt32(3, 0);  // VideoHeadFirstTime
  v.SetInt32(4, 0);  // VideoHeadFirstStatus
  AppendStatementParameter(std::move(row));
  return S_OK;
}

}  // namespace QzTessary
