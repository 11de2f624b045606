/*
 * Chains a stop and a re-initialise. StopThenReInitialize hands the task's Stop a callback object
 * carrying the caller's callback and cookie, and its Complete posts the command. Failures to
 * create that object or to begin the stop come back as the return value; later ones go to the
 * caller's callback.
 */
#include "task/reinit/CReDownloadAfterStop.h"

#include "platform/com/ComObject.h"
#include "task/CTaskBasic.h"
#include "task/reinit/CTaskBasicReInitializeCommand.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CReDownloadAfterStop::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CReDownloadAfterStop, ITaskBasicStopCallback>(),
  };
  return kMap;
}

HRESULT CReDownloadAfterStop::StopThenReInitialize(CTaskBasic* task, ITaskBasicStartCallback* callback,
                                                   ULONG cookie) {
  tessary::platform::ComPtr<tessary::platform::ComObject<CReDownloadAfterStop>> next;
  HRESULT result = tessary::platform::ComObject<CReDownloadAfterStop>::Create(next, callback, cookie);
  if (FAILED(result)) return result;
  result = task->Stop(next.Get(), cookie);
  // Folds any other success code of Stop into S_OK.
  return FAILED(result) ? result : S_OK;
}

HRESULT CReDownloadAfterStop::Complete(ITaskBasic* task, HRESULT result, ULONG) {
  void* implementation = nullptr;
  // Queries for the object behind the interface, since Post needs a CTaskBasic; if the pointer
  // stays null, no command is posted.
  if (task != nullptr) task->QueryInterface(IID_NULL, &implementation);
  auto* basic = static_cast<CTaskBasic*>(implementation);
  if (FAILED(result) || basic == nullptr || basic->IsActive()) {
    // A stop that succeeded but left the task active, or gave no implementation, is reported as
    // KRN_E_TASK_ACTIVE.
    Report(task, FAILED(result) ? result : KRN_E_TASK_ACTIVE);
    return S_OK;
  }
  HRESULT posted = CTaskBasicReInitializeCommand::Post(basic, callback_.Get(), cookie_);
  // After a successful post the callback is the command's to use, so only a failed one is reported
  // here.
  if (FAILED(posted)) Report(task, posted);
  return S_OK;
}

void CReDownloadAfterStop::Report(ITaskBasic* task, HRESULT result) {
  // The caller may have passed no callback; the outcome is then dropped.
  if (callback_) callback_->Complete(task, result, cookie_);
}

}  // namespace QzTessary
