/*
 * Relays each task's outcome and the end of the batch to the caller's callback with the caller's
 * source and cookie. An item code of 1 is remembered, so that a later CompleteWithFiles answers
 * S_FALSE.
 */
#include "taskmgr/destroy/CBatchDestroyReport.h"

namespace QzTessary {

CBatchDestroyReport::CBatchDestroyReport(ITaskMgr* source, IUnknown* callback, ULONG cookie)
    : source_(source), cookie_(cookie) {
  if (callback != nullptr) tessary::platform::ComPtr<IUnknown>(callback).QueryInterface(callback_);
}

void CBatchDestroyReport::ItemDestroyed(ITaskBasic* task, HRESULT code) {
  if (code == 1) allRemoved_ = false;
  if (callback_) callback_->ItemDestroyed(source_.Get(), task, code, cookie_);
}

void CBatchDestroyReport::Complete(HRESULT result) {
  if (callback_) callback_->Complete(source_.Get(), result, cookie_);
}

}  // namespace QzTessary
