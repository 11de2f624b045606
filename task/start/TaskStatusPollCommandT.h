#pragma once

// The shape the wait-for-start and stop commands share: a timer free command
// that holds its task, asks the loaded main object to poll the engine before
// every check, checks again every 200 ms and gives up after 30000 ms with
// KRN_E_TIMEOUT. The callback hears the first outcome that is not E_PENDING,
// exactly once; a command deleted at stop calls nobody.
//
// A failing outcome found by the first check is held back to the first tick:
// the framework reports a failing first check to nobody, and a caller must
// hear it.
//
// Threads: owning thread only.

#include "foundation/command/SimpleTimerFreeCommandT.h"
#include "platform/com/ComPtr.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

template <GUID Guid, class ICallback>
class CTaskStatusPollCommandT
    : public QzGlobal::CSimpleTimerFreeCommandCallbackT<Guid, ICallback, &ICallback::Complete, ITaskBasic> {
 public:
  static constexpr UINT kPollIntervalMs = 200;
  static constexpr DWORD kTimeoutMs = 30000;

  CTaskStatusPollCommandT()
      : QzGlobal::CSimpleTimerFreeCommandCallbackT<Guid, ICallback, &ICallback::Complete, ITaskBasic>(kPollIntervalMs,
                                                                                                     kTimeoutMs) {}

  HRESULT FirstCheck() override {
    HRESULT outcome = Check();
    if (FAILED(outcome) && outcome != E_PENDING) {
      heldOutcome_ = outcome;
      return E_PENDING;
    }
    return outcome;
  }

  HRESULT Check() override {
    if (heldOutcome_ != S_OK) return heldOutcome_;
    if (!task_) return E_FAIL;
    // The poll may move the status on; the main object may go meanwhile.
    if (tessary::platform::ComPtr<CTask> main{task_->GetMain()}) main->QueryEngineInfo(FALSE);
    return Outcome(task_->GetStatusValue());
  }

  HRESULT GetTimeoutResult() override {
    OnTimedOut();
    return KRN_E_TIMEOUT;
  }

 protected:
  // The outcome for the task's status after a poll; E_PENDING keeps waiting.
  virtual HRESULT Outcome(uint32_t status) = 0;
  // The deadline passed with the task still pending.
  virtual void OnTimedOut() {}

  void HoldTask(CTaskBasic* task) { task_ = task; }
  CTaskBasic* GetTask() const { return task_.Get(); }

 private:
  // Owning thread only.
  tessary::platform::ComPtr<CTaskBasic> task_;
  HRESULT heldOutcome_ = S_OK;
};

}  // namespace QzTessary
