/*
 * Assembles the statements of a commit in a fixed order and later reacts to its outcome. Init
 * takes a reference on the task and calls the derived class twice, once to bind into the TaskBase
 * row and once to append its own rows. OnComplete passes the result on, and the destructor gives
 * the reference back.
 */
#include "taskmgr/CCreateTaskCommandBase.h"

#include <memory>
#include <string>

#include "foundation/storage/ConfigurationMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CCreateTaskBaseParameter.h"
#include "taskmgr/CTaskIdAllocator.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrDriver.h"

namespace QzTessary {

namespace {

constexpr char16_t kMaxTaskIdKey[] = u"MaxTaskId";

QzGlobal::CConfigurationMgr* ConfigurationOf(CTask& task) {
  CTaskMgr* taskMgr = task.GetTaskMgr();
  CTaskMgrDriver* driver = taskMgr != nullptr ? taskMgr->GetDriver() : nullptr;
  return driver != nullptr ? driver->GetConfigurationMgr() : nullptr;
}

}  // namespace

CCreateTaskCommandBase::~CCreateTaskCommandBase() {
  if (task_ != nullptr) task_->Release();
}

HRESULT CCreateTaskCommandBase::Init(CTask& task, StoredCallback onStored) {
  // A command serves one task: a second Init is refused, which also keeps the counted pointer from
  // being overwritten.
  if (task_ != nullptr || task.GetBasic() == nullptr) return E_UNEXPECTED;
  task.AddRef();
  task_ = &task;
  onStored_ = std::move(onStored);

  auto taskBase = std::make_unique<CCreateTaskBaseParameter>(task);
  BindTypeColumns(task, *taskBase);
  AppendStatementParameter(std::move(taskBase));

  if (QzGlobal::CConfigurationMgr* configuration = ConfigurationOf(task)) {
    const auto counter = static_cast<int64_t>(CTaskIdAllocator::CounterPartOf(task.GetBasic()->GetTaskId()));
    int64_t stored = 0;
    // With 7 stored and a counter part of 9, 9 is written; with 9 stored and 7 here, nothing is.
    // The counter is also written when GetValue finds no value.
    if (!configuration->GetValue(kMaxTaskIdKey, &stored) || stored < counter) {
      if (auto update = configuration->SetValue(kMaxTaskIdKey, counter, std::u16string())) {
        AppendStatementParameter(std::move(update));
      }
    }
  }
  return AppendTypeRows(task);
}

void CCreateTaskCommandBase::OnComplete(HRESULT result) {
  if (FAILED(result) && task_ != nullptr) {
    // Cleared before the callback runs, so the callback already sees the task as uncommitted.
    task_->GetMainData().Flags &= ~TaskMainData::kCommitted;
    tessary::platform::LogCause("a new task's rows were not stored; it stays uncommitted");
  }
  if (onStored_) onStored_(result);
}

}  // namespace QzTessary
