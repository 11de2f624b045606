#include "taskmgr/find/CTaskMgrBatchFindTaskCommand.h"

#include <map>

#include "category/CCategory.h"
#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/ITask.h"
#include "taskmgr/CLoadReporter.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrLoadTaskCommand.h"

namespace QzTessary {

namespace {

using RequestIndexes = std::map<CTaskBasic*, std::vector<ULONG>>;

// Reports each found task once it is at the main level, once per key it
// matched, then completes the find.
class FoundTaskReporter final : public CLoadReporter {
 public:
  FoundTaskReporter(CTaskMgr* taskMgr, const CFindTaskKeys& keys, RequestIndexes found,
                    tessary::platform::ComPtr<ITaskMgrBatchFindTaskCallback> callback, ULONG cookie)
      : taskMgr_(taskMgr), keys_(keys), found_(std::move(found)), callback_(std::move(callback)), cookie_(cookie) {}

  void OnTaskLoaded(CTask* main) override {
    auto entry = found_.find(main->GetBasic());
    if (entry == found_.end()) return;
    tessary::platform::ComPtr<ITask> task;
    main->GetTaskInterface(task.Out());
    for (ULONG index : entry->second) {
      ++reported_;
      if (callback_) callback_->ItemFound(taskMgr_, cookie_, task.Get(), keys_.KeyAt(index), index);
    }
  }
  void OnComplete(HRESULT result) override {
    if (!callback_) return;
    callback_->Complete(taskMgr_, FAILED(result) ? result : reported_ > 0 ? S_OK : S_FALSE, cookie_);
  }

 private:
  CTaskMgr* const taskMgr_;
  // The find command's keys: the reporter's keys live with it.
  const CFindTaskKeys keys_;
  const RequestIndexes found_;
  const tessary::platform::ComPtr<ITaskMgrBatchFindTaskCallback> callback_;
  const ULONG cookie_;
  size_t reported_ = 0;
};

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
    if (task == nullptr) continue;
    CTaskBasic* group = task->IsSubTask() ? task->GetOwnerGroupTask() : nullptr;
    const CCategory* category = group != nullptr ? group->GetOwnerCategory() : task->GetOwnerCategory();
    if (category != nullptr && category->IsPrivate() && !taskMgr_->IsCurrentUserName(category->UserNameText())) {
      continue;
    }
    std::vector<ULONG>& indexes = found[task];
    if (indexes.empty()) tasks.push_back(task);
    indexes.push_back(match.requestIndex);
  }
  if (tasks.empty()) {
    Complete(S_FALSE);
    return;
  }
  auto load = std::make_unique<CTaskMgrLoadTaskCommand>(
      std::make_unique<FoundTaskReporter>(taskMgr_, keys_, std::move(found), callback_, cookie_));
  const HRESULT initialised = load->Init(taskMgr_, tasks.data(), static_cast<ULONG>(tasks.size()), 0);
  if (initialised == S_FALSE) return;  // every task was at the main level and is reported
  if (FAILED(initialised)) {
    Complete(initialised);
    return;
  }
  QzGlobal::CCommandMgr* commandMgr = taskMgr_->GetCommandMgr();
  if (commandMgr != nullptr && SUCCEEDED(commandMgr->ExecuteCommand(load))) return;
  tessary::platform::LogCause("task find: the load of the found tasks could not be posted");
  Complete(E_FAIL);
}

void CTaskMgrBatchFindTaskCommand::Complete(HRESULT result) {
  if (callback_) callback_->Complete(taskMgr_, result, cookie_);
}

}  // namespace QzTessary
