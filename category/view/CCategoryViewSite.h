#pragma once

// What views and their containers need of the category manager: its view
// events (four of them deferred while a batch operation is open), the view
// id counter, the CategoryView rows, and the events of a view leaving its
// container. The manager implements it; tests give their own.
//
// Threads: owning thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessary/WinTypes.h"

namespace QzGlobal {
class CCategoryViewEventFirer;
class CCommand;
}

struct ICategoryView;
struct ITaskBasic;

namespace QzTessary {

class CCategory;
class CCategoryView;

class CCategoryViewSite {
 public:
  enum class ViewText { kName, kDescription };

  // The events fired at once.
  virtual QzGlobal::CCategoryViewEventFirer& ViewFirer() = 0;
  // The batch-aware ones.
  virtual void FireViewTaskInserted(ICategoryView* view, ITaskBasic** tasks, ULONG count) = 0;
  virtual void FireViewTaskRemoved(ICategoryView* view, ITaskBasic** tasks, ULONG count) = 0;
  virtual void FireViewTaskSelectedChanged(ICategoryView* view) = 0;
  virtual void FireViewUnreadTaskCountChanged(ICategoryView* view) = 0;

  // The next free view id, and the counter moved on; all ones while the
  // stored ids are not known yet (the counter stays all ones).
  virtual uint32_t TakeNextViewId() = 0;
  // A stored id: the counter is raised past it (all ones: set to 0 when unset).
  virtual void RaiseNextViewId(uint32_t storedId) = 0;

  // The row of a view that has an id. Each answers whether the command was
  // prepared and posted.
  virtual HRESULT StoreNewView(const CCategoryView& view) = 0;
  virtual HRESULT StoreViewDestroyed(uint32_t viewId) = 0;
  virtual HRESULT StoreViewText(uint32_t viewId, ViewText which, const std::u16string& text) = 0;
  // The manual order as OrderData, and the sort property none.
  virtual HRESULT StoreViewOrder(uint32_t viewId, const std::vector<ULONGLONG>& taskIds) = 0;
  // Posts a view's own storage command (a sort or a search); a null command fails.
  virtual HRESULT PostViewCommand(std::unique_ptr<QzGlobal::CCommand> command) = 0;

  // A view leaves a container (after its OnUninitializing, before its
  // OnUninitialized): `category` is its category, or null for the manager's
  // own views. Destroying: the current view let go and the destroying
  // event; destroyed: the destroyed event.
  virtual void OnViewDestroying(CCategory* category, ICategoryView* view) = 0;
  virtual void OnViewDestroyed(CCategory* category, ICategoryView* view) = 0;

 protected:
  ~CCategoryViewSite() = default;
};

}  // namespace QzTessary
