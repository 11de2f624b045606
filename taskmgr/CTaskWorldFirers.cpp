/*
 * Applies attach, detach and release to the firers through one ForEach, whose list must match the
 * struct's members: a firer missing from it would be passed over by all three.
 */
#include "taskmgr/CTaskWorldFirers.h"

namespace QzTessary {

template <class Step>
void CTaskWorldFirers::ForEach(Step step) {
  step(taskMgr);
  step(taskBasic);
  step(task);
  step(statusDetail);
  step(p2spTask);
  step(p2spStatusDetail);
  step(btTask);
  step(btStatusDetail);
  step(btFile);
  step(emuleTask);
  step(emuleStatusDetail);
  step(groupTask);
  step(magnetStatusDetail);
  step(channelInfo);
  step(fileOperator);
  step(taskExtra);
}

BOOL CTaskWorldFirers::AttachAll(IUnknown* sink) {
  BOOL answered = FALSE;
  // Every firer is offered the sink, whatever the earlier ones answered.
  ForEach([&](auto& firer) { answered = firer.Attach(sink) || answered; });
  return answered;
}

BOOL CTaskWorldFirers::DetachAll(IUnknown* sink) {
  BOOL answered = FALSE;
  // Detach stands left of || so that an earlier TRUE cannot short-circuit it and leave the sink on
  // later firers.
  ForEach([&](auto& firer) { answered = firer.Detach(sink) || answered; });
  return answered;
}

void CTaskWorldFirers::ReleaseAllSinks() {
  ForEach([](auto& firer) { firer.ReleaseSinks(); });
}

}  // namespace QzTessary
