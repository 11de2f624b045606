/*
 * Runs one find statement and carries its rows through three stages. The storage worker turns rows
 * into pairs of task id and request index; delivery resolves the ids in the task cache and groups
 * the pairs by task; a level load then raises those tasks and calls back once per pair. A failure
 * of the statement skips the last two stages and completes at once.
 */
#include "taskmgr/find/CTaskMgrBatchFindTaskCommand.h"

#include <map>

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/ITask.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/find/CFoundTaskReporter.h"

namespace QzTessary {

namespace {

using RequestIndexes = std::map<CTaskBasic*, std::vector<ULONG>>;

}  // namespace

CTaskMgrBatchFindTaskCommand::CTaskMgrBatchFindTaskCommand(CTaskMgr* taskMgr, CFindTaskKeys keys, ULONG classFilter,
                                                           IUnknown* callback, ULONG cookie)
    : taskMgr_(taskMgr), cookie_(cookie), keys_(std::move(keys)) {
  if (callback != nullptr) tessary::platform::ComPtr<IUnknown>(callback).QueryInterface(callback_);
  auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>();
  keys_.Bind(*parameter, classFilter);
  AppendStatementParameter(std::move(parameter));
}

CTaskMgrBatchFindTaskCommand::~CTaskMgrBatchFindTaskCommand() = default;

DWORD CTaskMgrBatchFindTaskCommand::AfterStatement(size_t position) {
  const QzGlobal::CStorageStatementParameter* parameter = GetStatementParameter(position);
  if (parameter == nullptr) return 0;
  matches_.clear();
  for (size_t index = 0; index < parameter->GetResultRowCount(); ++index) {
    const QzGlobal::CStorageValueVector& row = *parameter->GetResultRow(static_cast<int64_t>(index));
    const int64_t requestIndex = keys_.MatchRow(row);
    if (requestIndex >= 0) matches_.push_back({keys_.RowTaskId(row), static_cast<ULONG>(requestIndex)});
  }
  return 0;
}

void CTaskMgrBatchFindTaskCommand::OnComplete(HRESULT result) {
  if (FAILED(result)) {
    Complete(result);
    return;
  }
  RequestIndexes found;
  std::vector<ITaskBasic*> tasks;
  for (const Match& match : matches_) {
    auto* task = dynamic_cast<CTaskBasic*>(taskMgr_->GetTaskCache().FindTask(match.taskId));
    if (task == nullptr || !taskMgr_->CanOpenTask(*task)) continue;
    std::vector<ULONG>& indexes = found[task];
    // A new map entry has an empty list, so each task is loaded once however many rows name it.
    // Rows for requests 0 and 2 on one task leave one task to load, the list 0, 2 and two reports.
    if (indexes.empty()) tasks.push_back(task);
    indexes.push_back(match.requestIndex);
  }
  tessary::platform::ComPtr<ITaskMgrBatchFindTaskCallback> callback = callback_;
  CTaskMgr* taskMgr = taskMgr_;
  const ULONG cookie = cookie_;
  // The load may report after this command is gone, so the lambda owns its keys, matches and
  // callback reference. The key pointers given to ItemFound lead into that copy of the keys. The
  // task manager is held by plain pointer and has to outlive the load.
  auto report = [taskMgr, keys = keys_, found = std::move(found), callback, cookie](CTask* main, ITask* task) {
    auto entry = found.find(main->GetBasic());
    if (entry == found.end()) return size_t{0};
    for (ULONG index : entry->second) {
      if (callback) callback->ItemFound(taskMgr, cookie, task, keys.KeyAt(index), index);
    }
    return entry->second.size();
  };
  auto complete = [taskMgr, callback, cookie](HRESULT result) {
    if (callback) callback->Complete(taskMgr, result, cookie);
  };
  CFoundTaskReporter::LoadAndReport(taskMgr_, std::move(tasks),
                                    std::make_unique<CFoundTaskReporter>(std::move(report), std::move(complete)));
}

void CTaskMgrBatchFindTaskCommand::Complete(HRESULT result) {
  if (callback_) callback_->Complete(taskMgr_, result, cookie_);
}

}  // namespace QzTessary
