#include "category/load/CStoredViewOrders.h"

#include <algorithm>

#include "category/view/CCategoryView.h"

namespace QzTessary {

void CStoredViewOrders::Add(CCategoryView* view, std::vector<ULONGLONG> taskIds) {
  auto found = std::find_if(orders_.begin(), orders_.end(), [&](const Order& order) { return order.view.Get() == view; });
  if (found != orders_.end()) {
    found->taskIds = std::move(taskIds);
    return;
  }
  orders_.push_back({tessary::platform::ComPtr<CCategoryView>(view), std::move(taskIds)});
}

void CStoredViewOrders::Apply() {
  for (const Order& order : orders_) order.view->RestoreManualOrder(order.taskIds);
}

}  // namespace QzTessary
