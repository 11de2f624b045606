/*
 * Relays a task manager's load events to a view's client, replacing the manager with the view as
 * source and passing the cookie through unchanged.
 */
#include "category/view/CCategoryViewLoadCallback.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CCategoryViewLoadCallback::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CCategoryViewLoadCallback, ITaskMgrLoadTaskCallback>(),
  };
  return kMap;
}

HRESULT CCategoryViewLoadCallback::ItemLoaded(ITaskMgr*, ULONG cookie, ITask* task) {
  // The client may be null, and its own result is dropped.
  if (client_) client_->ItemLoaded(view_.Get(), cookie, task);
  return S_OK;
}

HRESULT CCategoryViewLoadCallback::Complete(ITaskMgr*, HRESULT result, ULONG cookie) {
  if (client_) client_->Complete(view_.Get(), result, cookie);
  return S_OK;
}

}  // namespace QzTessary
