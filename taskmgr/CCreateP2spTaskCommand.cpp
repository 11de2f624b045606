/*
 * Supplies the two parts of a commit that depend on the P2sp type: values set over the defaults of
 * the TaskBase row, and a second row of 16 values. The base's Init calls BindTypeColumns first and
 * AppendTypeRows later in the same call. The row pointer kept by the first lets the second hand
 * both rows to the type's hook, which can then write to either.
 */
#include "taskmgr/CCreateP2spTaskCommand.h"

#include <memory>

#include "task/CTaskBasic.h"
#include "taskmgr/CCreateTaskBaseParameter.h"
#include "tasktypes/p2sp/CP2spTask.h"

namespace QzTessary {

namespace {

// Defaults of the full object's columns of the P2spTask row.
constexpr int32_t kDefaultRetryInterval = -1;
constexpr int32_t kDefaultRetryTimes = -1;
constexpr int32_t kDefaultOriginThreadCount = 5;

}  // namespace

void CCreateP2spTaskCommand::BindTypeColumns(CTask& task, CCreateTaskBaseParameter& taskBase) {
  const auto& p2sp = static_cast<CP2spTask&>(task);
  const P2spTaskMainData& data = p2sp.GetP2spData();
  auto& v = taskBase.Values();
  v.SetString(CCreateTaskBaseParameter::kUrl, data.Url);
  v.SetString(CCreateTaskBaseParameter::kReferenceUrl, data.ReferenceUrl);
  taskBase.SetContentIds(p2sp.GetCidField(), p2sp.GetGcidField());
  v.SetInt32(CCreateTaskBaseParameter::kNamingType, static_cast<int32_t>(data.NamingType));
  v.SetInt32(CCreateTaskBaseParameter::kUrlCodePage, data.UrlCodePage);
  v.SetInt32(CCreateTaskBaseParameter::kReferenceUrlCodePage, data.ReferenceUrlCodePage);
  // Init moves the owning pointer after this call, but the row object stays where it is, so
  // AppendTypeRows can still reach it.
  taskBase_ = &taskBase;
}

HRESULT CCreateP2spTaskCommand::AppendTypeRows(CTask& task) {
  auto& p2sp = static_cast<CP2spTask&>(task);
  auto row = std::make_unique<QzGlobal::CStorageStatementParameter>(kP2spRowStatementId);
  auto& v = row->Values();
  v.Reserve(16);
  v.SetInt64(0, static_cast<int64_t>(task.GetBasic()->GetTaskId()));
  v.SetInt32(1, 0);    // ResourceUsageStrategy
  v.SetInt32(2, 0);    // ResourceReportStrategy
  v.SetString(3, u"");  // Cookie
  v.SetInt32(4, p2sp.GetOriginResourceSupportRangeField() ? 1 : 0);
  v.SetInt32(5, kDefaultRetryInterval);
  v.SetInt32(6, kDefaultRetryTimes);
  v.SetInt32(7, kDefaultOriginThreadCount);
  v.SetInt32(8, 0);     // DownloadSpeedLimit
  v.SetInt32(9, p2sp.GetFileNameFixedField() ? 1 : 0);
  v.SetString(10, u"");  // HttpRequestHeader
  v.SetInt64(11, 0);     // VideoHeadFirstTime
  v.SetInt32(12, 0);     // VideoHeadFirstStatus
  v.SetInt64(13, 0);     // ResourceQuerySize
  v.SetString(14, p2sp.GetP2spData().DisplayUrl);
  v.SetString(15, u"");  // UserAgent
  const P2spTaskHooks* hooks = p2sp.GetHooks();
  // Runs once the defaults are in place, so what the hook binds replaces them; without a full
  // object or a hook, both rows keep what was set before.
  if (CTaskExtra* full = task.GetExtra(); full != nullptr && hooks != nullptr && hooks->bindCreateRows != nullptr &&
                                          taskBase_ != nullptr) {
    hooks->bindCreateRows(*full, taskBase_->Values(), v);
  }
  // v refers into the row, so the row is handed over after the last write through v.
  AppendStatementParameter(std::move(row));
  return S_OK;
}

}  // namespace QzTessary
