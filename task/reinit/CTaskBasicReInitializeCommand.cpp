#include "task/reinit/CTaskBasicReInitializeCommand.h"

#include <map>
#include <span>
#include <string>

#include "foundation/command/CommandFlags.h"
#include "foundation/command/CommandMgr.h"
#include "foundation/event/TaskEventFirers.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/commands/CSetTaskCommandMergingBase.h"
#include "task/commands/SetTaskValues.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/destroy/MakeDestroyTaskProcessor.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// The engine handle of a start that creates a new engine task.
constexpr int32_t kNewEngineTask = CTask::kNoEngineTask;

// The path reads of the types whose files are found from stored rows: the
// one-task statement, then its list form, per read.
struct PathRead {
  uint32_t type;
  int32_t single;
  int32_t list;
};
constexpr PathRead kPathReads[] = {
    {TT_P2sp, 191, 192}, {TT_Bt, 195, 196}, {TT_Bt, 197, 198}, {TT_Emule, 193, 194}};

// The reset statements of each type's own table, in statement order;
// TaskBase's (144) comes last, for every type.
struct TypeReset {
  uint32_t type;
  int32_t statement;
};
constexpr TypeReset kTypeResets[] = {{TT_P2sp, 145}, {TT_Bt, 146}, {TT_Emule, 147}};
constexpr int32_t kTaskBaseReset = 144;
// TaskBase's list joins the types in this order.
constexpr uint32_t kTypeOrder[] = {TT_P2sp, TT_Bt, TT_Emule, TT_Group, TT_Magnet};

}  // namespace

CTaskBasicReInitializeCommand::CTaskBasicReInitializeCommand(ITaskBasicStartCallback* callback, ULONG cookie)
    : callback_(callback), cookie_(cookie) {}

CTaskBasicReInitializeCommand::~CTaskBasicReInitializeCommand() {
  // A command dropped before delivery leaves its tasks free to start again.
  tessary::platform::MutexLock lock(lock_);
  for (Member& member : members_) {
    if (member.task) member.task->SetReInitializing(false);
  }
}

HRESULT CTaskBasicReInitializeCommand::Post(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie) {
  auto command = std::make_unique<CTaskBasicReInitializeCommand>(callback, cookie);
  HRESULT result = command->Attach(task);
  if (FAILED(result)) return result;
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  QzGlobal::CCommandMgr* commandMgr = taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr;
  result = commandMgr != nullptr ? commandMgr->ExecuteCommand(command) : E_FAIL;
  if (result == E_PENDING) result = S_OK;  // absorbed by a queued re-initialise
  if (SUCCEEDED(result) && command) result = E_FAIL;  // taken by nobody
  if (FAILED(result)) tessary::platform::LogCause("a re-initialise could not be posted: the task is left as it was");
  return result;
}

HRESULT CTaskBasicReInitializeCommand::Attach(CTaskBasic* task) {
  if (task == nullptr) return E_POINTER;
  if (CTask* main = task->GetMain()) main->DeleteInEngine();
  Member member;
  member.remover = MakeDestroyTaskProcessor(task);
  if (!member.remover) return E_FAIL;
  member.task = task;
  member.taskId = task->GetTaskId();
  member.type = task->GetTypeField();
  member.pathsKnown = member.remover->LoadPathFromTask() != FALSE;
  member.callback = callback_;
  member.cookie = cookie_;
  task->SetReInitializing(true);
  tessary::platform::MutexLock lock(lock_);
  members_.push_back(std::move(member));
  return S_OK;
}

DWORD CTaskBasicReInitializeCommand::GetFlags() const { return QzGlobal::COMMAND_FLAGS_ABSORB_AND_KEEP; }

BOOL CTaskBasicReInitializeCommand::Merge(QzGlobal::CCommand* command) {
  auto* other = dynamic_cast<CTaskBasicReInitializeCommand*>(command);
  if (other == nullptr || other == this || IsMerged()) return FALSE;
  std::vector<Member> joining;
  {
    // The offered command is not queued yet: the owning thread alone has it.
    tessary::platform::MutexLock otherLock(other->lock_);
    joining = std::move(other->members_);
    other->members_.clear();
  }
  tessary::platform::MutexLock lock(lock_);
  if (started_) {
    tessary::platform::MutexLock otherLock(other->lock_);
    other->members_ = std::move(joining);
    return FALSE;
  }
  for (Member& member : joining) members_.push_back(std::move(member));
  MarkMerged(command);
  return TRUE;
}

BOOL CTaskBasicReInitializeCommand::MustFollow(const QzGlobal::CCommand& held) const {
  const auto* write = dynamic_cast<const CSetTaskCommandMergingBase*>(&held);
  return write != nullptr && WritesRowsOf(write->GetTaskId());
}

BOOL CTaskBasicReInitializeCommand::WritesRowsOf(uint64_t taskId) const {
  tessary::platform::MutexLock lock(lock_);
  for (const Member& member : members_) {
    if (member.taskId == taskId) return TRUE;
  }
  return FALSE;
}

BOOL CTaskBasicReInitializeCommand::Execute() {
  {
    tessary::platform::MutexLock lock(lock_);
    started_ = true;
    AppendStatements(members_);
  }
  return CSimpleStorageStatementSerialCommand::Execute();
}

void CTaskBasicReInitializeCommand::AppendStatements(const std::vector<Member>& members) {
  for (const PathRead& read : kPathReads) {
    std::vector<uint64_t> unknown;
    for (const Member& member : members) {
      if (member.type == read.type && !member.pathsKnown) unknown.push_back(member.taskId);
    }
    if (unknown.size() == 1) AppendStatement(read.single, unknown, false);
    if (unknown.size() > 1) AppendStatement(read.list, unknown, true);
  }
  std::map<uint32_t, std::vector<uint64_t>> byType;
  for (const Member& member : members) byType[member.type].push_back(member.taskId);
  for (const TypeReset& reset : kTypeResets) {
    if (auto found = byType.find(reset.type); found != byType.end()) AppendStatement(reset.statement, found->second, true);
  }
  std::vector<uint64_t> all;
  for (uint32_t type : kTypeOrder) {
    if (auto found = byType.find(type); found != byType.end()) all.insert(all.end(), found->second.begin(), found->second.end());
  }
  AppendStatement(kTaskBaseReset, all, true);
}

void CTaskBasicReInitializeCommand::AppendStatement(int32_t statementId, const std::vector<uint64_t>& ids,
                                                    bool byTextList) {
  auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(statementId);
  if (byTextList) {
    // The id list is spliced into the statement text: only our own decimal
    // digits go there.
    parameter->SetTextParameter(1, JoinDecimal(std::span<const uint64_t>(ids)));
  } else {
    parameter->Values().SetInt64(0, static_cast<int64_t>(ids.front()));
  }
  AppendStatementParameter(std::move(parameter));
}

DWORD CTaskBasicReInitializeCommand::AfterStatement(size_t position) {
  tessary::platform::MutexLock lock(lock_);
  QzGlobal::CStorageStatementParameter* parameter = GetStatementParameter(position);
  const int32_t statement = parameter->GetStatementId();
  if (statement >= 191 && statement <= 198) {
    // Each row names its task first.
    for (size_t index = 0; index < parameter->GetResultRowCount(); ++index) {
      const QzGlobal::CStorageValueVector& row = *parameter->GetResultRow(static_cast<int64_t>(index));
      const auto taskId = static_cast<uint64_t>(row.GetInt64(0));
      for (Member& member : members_) {
        if (member.taskId != taskId) continue;
        size_t column = 1;
        member.remover->OnQueryRow(statement, row, column);
      }
    }
  } else if (position + 1 == GetStatementParameterCount()) {
    // Every reset has run: the files go only for tasks whose rows are reset.
    for (Member& member : members_) {
      member.remover->RemoveFiles(TFDO_Delete);
      if (member.remover->GetRemoveResult() == FALSE) {
        tessary::platform::LogCause("re-initialise: a file of the task could not be removed or was refused");
      }
    }
  }
  return 0;
}

void CTaskBasicReInitializeCommand::OnComplete(HRESULT result) {
  // Taken out, so that this command's end can no longer touch the marks of
  // re-initialises the callbacks may start for the same tasks.
  std::vector<Member> members;
  {
    tessary::platform::MutexLock lock(lock_);
    members = std::move(members_);
    members_.clear();
  }
  for (Member& member : members) member.task->SetReInitializing(false);
  if (FAILED(result)) tessary::platform::LogCause("re-initialise: the reset of the rows failed, the tasks and files stay");
  for (Member& member : members) Complete(member, result);
}

void CTaskBasicReInitializeCommand::Complete(Member& member, HRESULT result) {
  CTaskBasic* task = member.task.Get();
  auto report = [&](HRESULT outcome) {
    if (member.callback) member.callback->Complete(static_cast<ITaskBasic*>(task), outcome, member.cookie);
  };
  if (FAILED(result)) {
    report(result);
    return;
  }
  if (!task->ResetToStandBy()) {
    report(KRN_E_TASK_ACTIVE);
    return;
  }
  if (CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr()) {
    taskMgr->GetTaskBasicEventFirer().FireReInitialized(static_cast<ITaskBasic*>(task));
  }
  if (task->IsSubTask()) return;
  HRESULT started = task->StartTask(FALSE, member.callback.Get(), member.cookie, kNewEngineTask);
  // A start refused before it began reports nothing itself.
  if (FAILED(started)) report(started);
}

}  // namespace QzTessary
