#include "task/reinit/CTaskBasicReInitializeCommand.h"

#include <string>

#include "foundation/command/CommandMgr.h"
#include "foundation/event/TaskEventFirers.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/destroy/MakeDestroyTaskProcessor.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// The engine handle of a start that creates a new engine task.
constexpr int32_t kNewEngineTask = CTask::kNoEngineTask;

// The reset statements of each type's own table (TaskBase's is 144 for all).
int32_t TypeResetStatement(uint32_t type) {
  switch (type) {
    case TT_P2sp:
      return 145;
    case TT_Bt:
      return 146;
    case TT_Emule:
      return 147;
    default:
      return 0;
  }
}

}  // namespace

CTaskBasicReInitializeCommand::CTaskBasicReInitializeCommand(ITaskBasicStartCallback* callback, ULONG cookie)
    : callback_(callback), cookie_(cookie) {}

CTaskBasicReInitializeCommand::~CTaskBasicReInitializeCommand() {
  // A command dropped before delivery leaves the task free to start again.
  if (task_) task_->SetReInitializing(false);
}

HRESULT CTaskBasicReInitializeCommand::Post(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie) {
  auto command = std::make_unique<CTaskBasicReInitializeCommand>(callback, cookie);
  HRESULT result = command->Attach(task);
  if (FAILED(result)) return result;
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  QzGlobal::CCommandMgr* commandMgr = taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr;
  result = commandMgr != nullptr ? commandMgr->ExecuteCommand(command) : E_FAIL;
  if (SUCCEEDED(result) && command) result = E_FAIL;  // taken by nobody
  if (FAILED(result)) tessary::platform::LogCause("a re-initialise could not be posted: the task is left as it was");
  return result;
}

HRESULT CTaskBasicReInitializeCommand::Attach(CTaskBasic* task) {
  if (task == nullptr) return E_POINTER;
  if (CTask* main = task->GetMain()) main->DeleteInEngine();
  remover_ = MakeDestroyTaskProcessor(task);
  if (!remover_) return E_FAIL;
  task_ = task;
  taskId_ = task->GetTaskId();
  const uint32_t type = task->GetTypeField();
  if (remover_->LoadPathFromTask() == FALSE) {
    switch (type) {
      case TT_P2sp:
        AppendStatement(191, false);
        break;
      case TT_Bt:
        AppendStatement(195, false);
        AppendStatement(197, false);
        break;
      case TT_Emule:
        AppendStatement(193, false);
        break;
      default:
        break;  // no files to find
    }
  }
  if (int32_t typeReset = TypeResetStatement(type); typeReset != 0) AppendStatement(typeReset, true);
  AppendStatement(144, true);
  task->SetReInitializing(true);
  return S_OK;
}

void CTaskBasicReInitializeCommand::AppendStatement(int32_t statementId, bool byTextList) {
  auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(statementId);
  if (byTextList) {
    // The id list is spliced into the statement text: only our own decimal
    // digits go there.
    const std::string digits = std::to_string(taskId_);
    parameter->SetTextParameter(1, std::u16string(digits.begin(), digits.end()));
  } else {
    parameter->Values().SetInt64(0, static_cast<int64_t>(taskId_));
  }
  AppendStatementParameter(std::move(parameter));
}

DWORD CTaskBasicReInitializeCommand::AfterStatement(size_t position) {
  QzGlobal::CStorageStatementParameter* parameter = GetStatementParameter(position);
  const int32_t statement = parameter->GetStatementId();
  if (statement >= 191 && statement <= 198) {
    for (size_t index = 0; index < parameter->GetResultRowCount(); ++index) {
      size_t column = 1;
      remover_->OnQueryRow(statement, *parameter->GetResultRow(static_cast<int64_t>(index)), column);
    }
  } else if (position + 1 == GetStatementParameterCount()) {
    // Every reset has run: the files go only for a task whose row is reset.
    remover_->RemoveFiles(TFDO_Delete);
    if (remover_->GetRemoveResult() == FALSE) {
      tessary::platform::LogCause("re-initialise: a file of the task could not be removed or was refused");
    }
  }
  return 0;
}

void CTaskBasicReInitializeCommand::OnComplete(HRESULT result) {
  // Taken out, so that this command's end can no longer touch the mark of a
  // re-initialise the callback may start for the same task.
  const tessary::platform::ComPtr<CTaskBasic> task = std::move(task_);
  task->SetReInitializing(false);
  if (FAILED(result)) {
    tessary::platform::LogCause("re-initialise: the reset of the rows failed, the task and its files stay");
    Report(task.Get(), result);
    return;
  }
  if (!task->ResetToStandBy()) {
    Report(task.Get(), KRN_E_TASK_ACTIVE);
    return;
  }
  if (CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr()) {
    taskMgr->GetTaskBasicEventFirer().FireReInitialized(static_cast<ITaskBasic*>(task.Get()));
  }
  if (task->IsSubTask()) return;
  HRESULT started = task->StartTask(FALSE, callback_.Get(), cookie_, kNewEngineTask);
  // A start refused before it began reports nothing itself.
  if (FAILED(started)) Report(task.Get(), started);
}

void CTaskBasicReInitializeCommand::Report(CTaskBasic* task, HRESULT result) {
  if (callback_) callback_->Complete(static_cast<ITaskBasic*>(task), result, cookie_);
}

}  // namespace QzTessary
