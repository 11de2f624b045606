// ITaskBasic::Load: one task raised to the main or the full level by the
// task manager's level load, reported to the caller's ITaskBasicLoadCallback.

#include <memory>

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CLoadReporter.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrLoadTaskCommand.h"

namespace QzTessary {

namespace {

using tessary::platform::ComPtr;

// Tells the callback, when there is one, that the task's load ended.
class TaskBasicLoadReporter final : public CLoadReporter {
 public:
  TaskBasicLoadReporter(ComPtr<ITaskBasicLoadCallback> callback, ComPtr<ITaskBasic> task, ULONG cookie)
      : callback_(std::move(callback)), task_(std::move(task)), cookie_(cookie) {}
  void OnTaskLoaded(CTask*) override {}
  void OnComplete(HRESULT result) override {
    if (callback_) callback_->Complete(task_.Get(), result, cookie_);
  }

 private:
  const ComPtr<ITaskBasicLoadCallback> callback_;
  const ComPtr<ITaskBasic> task_;
  const ULONG cookie_;
};

}  // namespace

HRESULT CTaskBasic::Load(ULONG level, ITaskBasicLoadCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  CTaskMgr* taskMgr = GetTaskMgr();
  QzGlobal::CCommandMgr* commandMgr = taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr;
  if (commandMgr == nullptr) return E_FAIL;
  ComPtr<ITaskBasicLoadCallback> answering;
  if (callback != nullptr) callback->QueryInterface(IID_ITaskBasicLoadCallback, answering.OutVoid());
  ITaskBasic* self = this;
  auto command = std::make_unique<CTaskMgrLoadTaskCommand>(
      std::make_unique<TaskBasicLoadReporter>(std::move(answering), ComPtr<ITaskBasic>(self), cookie));
  // Init has already called back when nothing needed loading (S_FALSE).
  const HRESULT initialised = command->Init(taskMgr, &self, 1, level == 0 ? 0 : 1);
  if (initialised != S_OK) return initialised;
  const HRESULT posted = commandMgr->ExecuteCommand(command);
  if (!command) return S_OK;
  // A refused command goes unreported: the caller hears the refusal from
  // the result alone.
  tessary::platform::LogCause("a task's load could not be posted");
  return FAILED(posted) ? posted : E_FAIL;
}

}  // namespace QzTessary
