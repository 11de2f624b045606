/*
 * Keeps one stored task order per view and replays them in first-added order through
 * RestoreManualOrder.
 */
#include "category/load/CStoredViewOrders.h"

#include "category/view/CCategoryView.h"

namespace QzTessary {

void CStoredViewOrders::Add(CCategoryView* view, std::vector<ULONGLONG> taskIds) {
  // emplace leaves an existing entry alone, so a repeated view keeps its place.
  auto [found, added] = orderOfView_.emplace(view, orders_.size());
  if (!added) {
    orders_[found->second].taskIds = std::move(taskIds);
    return;
  }
  orders_.push_back({tessary::platform::ComPtr<CCategoryView>(view), std::move(taskIds)});
}

void CStoredViewOrders::Apply() {
  for (const Order& order : orders_) order.view->RestoreManualOrder(order.taskIds);
}

}  // namespace QzTessary
