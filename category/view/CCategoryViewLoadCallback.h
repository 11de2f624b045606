#pragma once

// What a view's range load hears from the task manager's level load, passed
// on to the client's callback with the view as its source. It holds the
// view counted, so a view destroyed while its load is queued stays alive
// until the load completes.
//
// Threads: owning thread only.

#include <span>

#include "category/view/ICategoryView.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"

namespace QzTessary {

class CCategoryViewLoadCallback : public tessary::platform::ObjectRoot, public ITaskMgrLoadTaskCallback {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  CCategoryViewLoadCallback(ICategoryView* view, ICategoryViewLoadTaskCallback* client)
      : view_(view), client_(client) {}

  HRESULT ItemLoaded(ITaskMgr* source, ULONG cookie, ITask* task) override;
  HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) override;

 private:
  // Immutable after construction.
  const tessary::platform::ComPtr<ICategoryView> view_;
  const tessary::platform::ComPtr<ICategoryViewLoadTaskCallback> client_;
};

}  // namespace QzTessary
