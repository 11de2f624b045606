/*
 * Deletes the storage rows of a batch of tasks and then passes their files on for removal. Init
 * admits and prepares the tasks in list order, leaving one remover per task id in removers_ and
 * the ids sorted by statement in ids_. While the statements run, AfterStatement feeds the path
 * rows to those removers. OnComplete moves removers and report to the file removal command, or
 * puts the tasks back when the rows could not be deleted. Files are therefore touched only after
 * the rows are gone.
 */
#include "taskmgr/destroy/CTaskMgrBatchDestroyTaskCommand.h"

#include "foundation/storage/BatchStorageStatementParameterBase.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "foundation/command/CommandMgr.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/destroy/CollectSubTasks.h"
#include "taskmgr/destroy/CTaskMgrBatchRemoveTaskFileCommand.h"
#include "taskmgr/destroy/MakeDestroyTaskProcessor.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// The batch parameter wants a function that gives an item's id; here the items are the ids
// themselves.
struct IdentityId {
  uint64_t operator()(uint64_t id) const { return id; }
};
using TaskIdBatchParameter = CBatchStorageStatementParameterT<uint64_t, IdentityId>;

}  // namespace

CTaskMgrBatchDestroyTaskCommand::CTaskMgrBatchDestroyTaskCommand(CBatchDestroyReport report)
    : report_(std::move(report)) {}

CTaskMgrBatchDestroyTaskCommand::~CTaskMgrBatchDestroyTaskCommand() = default;

bool CTaskMgrBatchDestroyTaskCommand::Init(CTaskMgr* taskMgr,
                                           const std::vector<tessary::platform::ComPtr<CTaskBasic>>& tasks,
                                           ETaskFileDeleteOperation operation) {
  taskMgr_ = taskMgr;
  operation_ = operation;
  for (const tessary::platform::ComPtr<CTaskBasic>& task : tasks) {
    // Each task is prepared before the next is admitted, because Admit looks up a group's
    // sub-tasks among the removers made so far.
    if (Admit(task.Get())) Prepare(task.Get());
  }
  if (removers_.empty()) {
    // Every task was turned down and reported by Admit, or the list held none, so the batch ends
    // here and the caller must not post the command.
    report_.CompleteWithFiles();
    return false;
  }
  AppendParameters();
  return true;
}

bool CTaskMgrBatchDestroyTaskCommand::Admit(CTaskBasic* task) {
  if ((task->GetFlags() & CTaskBasic::kDestroyed) != 0) {
    // A task destroyed earlier is reported with 0 and gets no second remover.
    report_.ItemDestroyed(task, 0);
    return false;
  }
  bool idle = task->IsIdle();
  if (idle && task->GetTypeField() == TT_Group) {
    for (CTaskBasic* sub : CollectSubTasks(*taskMgr_, task)) {
      // A sub-task that is not idle blocks its group unless this batch has already prepared it.
      // With sub-tasks 5 and 6 of group 7, a running 6 is refused first and then group 7 too,
      // while 5 is still destroyed.
      if (!sub->IsIdle() && !removers_.contains(sub->GetTaskId())) idle = false;
    }
  }
  if (!idle) {
    report_.ItemDestroyed(task, KRN_E_TASK_ACTIVE);
    return false;
  }
  return true;
}

void CTaskMgrBatchDestroyTaskCommand::Prepare(CTaskBasic* task) {
  // The remover must be made before MarkUnderDestruction below, since its constructor copies the
  // status that a failed delete restores.
  std::unique_ptr<CDestroyTaskProcessor> remover = MakeDestroyTaskProcessor(task);
  if (!remover) return;  // no task has another type
  taskMgr_->GetFirers().taskMgr.FireTaskDestroying(static_cast<ITaskMgr*>(taskMgr_), task);
  taskMgr_->GetTaskBasicEventFirer().FireUninitializing(task);
  // FALSE sends the id to the path lists as well, so that storage supplies the paths. BitTorrent
  // tasks always take that way, as their remover reads the file rows too.
  const bool pathsKnown = remover->LoadPathFromTask() != FALSE;
  const uint64_t id = task->GetTaskId();
  removers_[id] = std::move(remover);
  task->MarkUnderDestruction();
  taskMgr_->NotifyTaskChanged(task, CTaskBasic::kChangeStatus);
  if (CTask* main = task->GetMain()) main->DeleteInEngine();
  ids_.taskBase.push_back(id);
  switch (task->GetTypeField()) {
    case TT_P2sp:
      ids_.p2sp.push_back(id);
      if (!pathsKnown) ids_.p2spPaths.push_back(id);
      break;
    case TT_Bt:
      ids_.bt.push_back(id);
      if (!pathsKnown) ids_.btPaths.push_back(id);
      break;
    case TT_Emule:
      ids_.emule.push_back(id);
      if (!pathsKnown) ids_.emulePaths.push_back(id);
      break;
    case TT_Group:
      // A group has no path list even when its main object is not loaded, because its remover
      // deletes no file.
      ids_.group.push_back(id);
      break;
    case TT_Magnet:
      ids_.magnet.push_back(id);
      break;
  }
}

void CTaskMgrBatchDestroyTaskCommand::AppendParameters() {
  // The path statements stand first because the later ones delete the rows that they read. Each
  // pair is the one-task and the several-task form. One loaded P2sp task, for example, leaves
  // every path list empty and appends just the pairs 7/8 and 9/10.
  const struct {
    int32_t single;
    int32_t batch;
    const std::vector<uint64_t>& ids;
  } parameters[] = {
      {191, 192, ids_.p2spPaths}, {195, 196, ids_.btPaths}, {197, 198, ids_.btPaths}, {193, 194, ids_.emulePaths},
      {7, 8, ids_.taskBase},      {9, 10, ids_.p2sp},       {11, 12, ids_.bt},        {13, 14, ids_.bt},
      {15, 16, ids_.emule},       {17, 18, ids_.group},     {19, 20, ids_.magnet},
  };
  for (const auto& parameter : parameters) {
    if (parameter.ids.empty()) continue;
    auto made = std::make_unique<TaskIdBatchParameter>(parameter.single, parameter.batch);
    made->BindItems(1, 1, parameter.ids.data(), parameter.ids.size());
    AppendStatementParameter(std::move(made));
  }
}

DWORD CTaskMgrBatchDestroyTaskCommand::AfterStatement(size_t position) {
  QzGlobal::CStorageStatementParameter* parameter = GetStatementParameter(position);
  if (parameter == nullptr) return 0;
  const int32_t statement = parameter->GetStatementId();
  // Only the path statements return rows that the removers need.
  if (statement < 191 || statement > 198) return 0;
  for (size_t index = 0; index < parameter->GetResultRowCount(); ++index) {
    const QzGlobal::CStorageValueVector* row = parameter->GetResultRow(static_cast<int64_t>(index));
    // Column 0 holds the task id and the values start at column 1. A torrent with several files
    // gives several rows, and each one finds the same remover by its id.
    auto found = removers_.find(static_cast<uint64_t>(row->GetInt64(0)));
    if (found == removers_.end()) continue;
    size_t column = 1;
    found->second->OnQueryRow(statement, *row, column);
  }
  return 0;
}

void CTaskMgrBatchDestroyTaskCommand::OnComplete(HRESULT result) {
  if (FAILED(result)) {
    RestoreAfterFailedDelete(result);
    return;
  }
  // Removers and report change owner here, so this command must not use either of them afterwards.
  auto removal = std::make_unique<CTaskMgrBatchRemoveTaskFileCommand>(taskMgr_, std::move(removers_), operation_,
                                                                      std::move(report_));
  QzGlobal::CCommandMgr* commandMgr = taskMgr_->GetCommandMgr();
  if (commandMgr != nullptr) commandMgr->ExecuteCommand(removal);
  // An emptied pointer means that the manager has taken the removal, which then completes the
  // batch.
  if (!removal) return;
  // The rows are gone but no thread removes the files: the tasks are
  // detached and reported with their files still there.
  tessary::platform::LogCause("batch destroy: the file removal could not be posted");
  removal->OnResult(S_OK);
}

void CTaskMgrBatchDestroyTaskCommand::RestoreAfterFailedDelete(HRESULT result) {
  tessary::platform::LogCause("batch destroy: the delete of the rows rolled back, the tasks and files stay");
  for (auto& [id, remover] : removers_) {
    CTaskBasic* task = remover->GetTask();
    // The remover still holds the status from before the mark. It goes back before the change
    // notice, so that listeners read the restored value.
    task->SetStatusField(remover->GetStatus());
    taskMgr_->NotifyTaskChanged(task, CTaskBasic::kChangeStatus);
    report_.ItemDestroyed(task, result);
  }
  // The removers hold the tasks counted, so they are dropped only after each task has been
  // reported; the batch's completion comes last.
  removers_.clear();
  report_.Complete(result);
}

}  // namespace QzTessary
