/*
 * Turns a list of task interfaces into load statements and passes what they read to a sliced job.
 * Init checks the list and builds the plan, Post offers the command to the command manager,
 * OnStatementResult gathers segments, and OnComplete moves them into the job. The reporter settled
 * in Init travels along, so the job can report through it after the command has let go of it.
 */
#include "taskmgr/CTaskMgrLoadTaskCommand.h"

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "tessary/Bstr.h"
#include "task/ITask.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"

namespace QzTessary {

namespace {

// Reports to the client's callback, when it gave one.
class CallbackReporter final : public CLoadReporter {
 public:
  CallbackReporter(CTaskMgr* taskMgr, tessary::platform::ComPtr<ITaskMgrLoadTaskCallback> callback, ULONG cookie)
      : taskMgr_(taskMgr), callback_(std::move(callback)), cookie_(cookie) {}
  void OnTaskLoaded(CTask* main) override {
    if (!callback_) return;
    tessary::platform::ComPtr<ITask> task;
    main->GetTaskInterface(task.Out());
    callback_->ItemLoaded(taskMgr_, cookie_, task.Get());
  }
  void OnComplete(HRESULT result) override {
    if (callback_) callback_->Complete(taskMgr_, result, cookie_);
  }

 private:
  CTaskMgr* const taskMgr_;
  const tessary::platform::ComPtr<ITaskMgrLoadTaskCallback> callback_;
  const ULONG cookie_;
};

}  // namespace

CTaskMgrLoadTaskCommand::CTaskMgrLoadTaskCommand(IUnknown* callback, ULONG cookie) : cookie_(cookie) {
  if (callback != nullptr) tessary::platform::ComPtr<IUnknown>(callback).QueryInterface(callback_);
}

CTaskMgrLoadTaskCommand::CTaskMgrLoadTaskCommand(std::unique_ptr<CLoadReporter> reporter)
    : reporter_(std::move(reporter)) {}

CTaskMgrLoadTaskCommand::~CTaskMgrLoadTaskCommand() = default;

HRESULT CTaskMgrLoadTaskCommand::Init(CTaskMgr* taskMgr, ITaskBasic** tasks, ULONG count, ULONG level) {
  taskMgr_ = taskMgr;
  // A reporter given at construction wins. Otherwise the client's callback is wrapped, even when
  // it is null, so the code below can use reporter_ unchecked. The argument failures that follow
  // return without reporting, which leaves the returned code as their only signal.
  if (!reporter_) reporter_ = std::make_unique<CallbackReporter>(taskMgr, callback_, cookie_);
  if (tasks == nullptr) return E_POINTER;
  if (count == 0) return E_INVALIDARG;
  std::vector<CTaskBasic*> basics;
  basics.reserve(count);
  for (ULONG index = 0; index < count; ++index) {
    void* implementation = nullptr;
    // The answer to IID_NULL is used as a plain CTaskBasic pointer and is not released here. The
    // cast from void* holds only if exactly that type was stored, since no address adjustment can
    // take place.
    if (tasks[index] == nullptr || FAILED(tasks[index]->QueryInterface(IID_NULL, &implementation)) ||
        implementation == nullptr)
      return E_INVALIDARG;
    basics.push_back(static_cast<CTaskBasic*>(implementation));
  }
  CLoadPlan plan(*taskMgr, basics, level, *reporter_);
  if (plan.IsEmpty()) {
    reporter_->OnComplete(S_OK);
    return S_FALSE;
  }
  deferred_ = std::move(plan.deferred);
  for (auto& parameter : plan.parameters) AppendStatementParameter(std::move(parameter));
  return S_OK;
}

void CTaskMgrLoadTaskCommand::Post(std::unique_ptr<CTaskMgrLoadTaskCommand> command) {
  QzGlobal::CCommandMgr* commandMgr = command->taskMgr_->GetCommandMgr();
  // ExecuteCommand gets the pointer itself: an emptied one means the command was taken, and one
  // still set means it must be ended here.
  if (commandMgr != nullptr) commandMgr->ExecuteCommand(command);
  if (!command) return;
  tessary::platform::LogCause("a level load was taken by nobody: it ends as failed");
  command->OnComplete(E_FAIL);
}

BOOL CTaskMgrLoadTaskCommand::OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) {
  // Results of another parameter type add no segment. Segments keep the order in which the results
  // arrive.
  if (auto* load = dynamic_cast<CLoadTaskParameter*>(parameter))
    segments_.push_back({load->GetType(), load->GetKind(), load->GetStep(), load->TakeResultRows(), load->TakeTasks()});
  return TRUE;
}

void CTaskMgrLoadTaskCommand::OnComplete(HRESULT result) {
  // The moves leave reporter_ null and hand the deferred loads away, so this may run only once per
  // command.
  taskMgr_->RunSliced(std::make_unique<CLevelLoadJob>(taskMgr_, std::move(segments_), std::move(deferred_),
                                                      std::move(reporter_), result));
}

}  // namespace QzTessary
