#include "task/start/CTaskBasicWaitForStartCommand.h"

namespace QzTessary {

HRESULT CTaskBasicWaitForStartCommand::Initialize(CTaskBasic* task, HRESULT engineStartResult) {
  if (task == nullptr) return E_INVALIDARG;
  HoldTask(task);
  // Only a failure is a result of its own; S_FALSE ("nothing to do") from a
  // start step must not make a started task report S_FALSE.
  engineStartResult_ = FAILED(engineStartResult) ? engineStartResult : S_OK;
  if (task->GetStatusValue() == TS_StartPending) return 0;
  InvokeCallback(Outcome(task->GetStatusValue()));
  return 1;
}

HRESULT CTaskBasicWaitForStartCommand::Outcome(uint32_t status) {
  if (status == TS_StartPending) return E_PENDING;
  if (engineStartResult_ != S_OK) return engineStartResult_;
  switch (status) {
    case TS_Started:
      return S_OK;
    case TS_StartWaiting:
      return KRN_E_TASK_WAITING;
    case TS_Succeeded:
    case TS_Seeding:
      return KRN_E_TASK_COMPLETED;
    case TS_Failed:
      return E_FAIL;
    default:
      return S_FALSE;
  }
}

void CTaskBasicWaitForStartCommand::OnTimedOut() {
  CTaskBasic* task = GetTask();
  if (task == nullptr || task->GetStatusValue() != TS_StartPending) return;
  if (tessary::platform::ComPtr<CTask> main{task->GetMain()}; main && main->HasEngineTask()) main->StopInEngine();
  task->SetStatus(TS_Stopped);
}

}  // namespace QzTessary
