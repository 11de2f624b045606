#include "foundation/command/SimpleTimerFreeCommandBase.h"

namespace QzGlobal {

HRESULT CSimpleTimerFreeCommandBase::Execute() {
  HRESULT result = FirstCheck();
  if (result == E_PENDING) return StartTimer(pollInterval_, timeout_) ? S_OK : E_FAIL;
  if (FAILED(result)) return result;
  Report(result);
  return S_FALSE;
}

void CSimpleTimerFreeCommandBase::OnTimerElapsed(BOOL elapsed) {
  HRESULT result = S_OK;
  if (elapsed) {
    result = GetTimeoutResult();
  } else {
    ++nesting_;
    result = Check();
    --nesting_;
    // A tick nested in Check (a check that pumps messages) may have finished
    // the command already; its outcome stands, and this tick completes it.
    if (completed_) {
      result = completedResult_;
    } else if (result == E_PENDING) {
      return;
    }
    StopTimer();
  }
  Report(result);
  if (nesting_ == 0) Complete(completedResult_);
}

void CSimpleTimerFreeCommandBase::Report(HRESULT result) {
  if (completed_) return;
  completed_ = true;
  completedResult_ = result;
  InvokeCallback(result);
}

}  // namespace QzGlobal
