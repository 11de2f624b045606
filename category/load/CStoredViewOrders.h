#pragma once

// The manual orders the category load read, kept until the task manager's
// own start-up load has delivered every task: tasks that arrive after the
// categories would otherwise keep their arrival order, and the next move
// would store that order over the stored one. Each application is
// O(n + m) per view (n tasks, m stored ids).
//
// Threads: owning thread only.

#include <unordered_map>
#include <vector>

#include "platform/com/ComPtr.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

class CCategoryView;

class CStoredViewOrders {
 public:
  // A later order for the same view replaces the earlier one.
  void Add(CCategoryView* view, std::vector<ULONGLONG> taskIds);
  // Every view takes its stored order over the tasks it holds now.
  void Apply();
  void Clear() {
    orders_.clear();
    orderOfView_.clear();
  }

 private:
  struct Order {
    tessary::platform::ComPtr<CCategoryView> view;
    std::vector<ULONGLONG> taskIds;
  };
  std::vector<Order> orders_;
  std::unordered_map<CCategoryView*, size_t> orderOfView_;
};

}  // namespace QzTessary
