#include "category/sort/CSortPropertyTaskOrder.h"

namespace QzTessary {

std::vector<uint32_t> CSortPropertyTaskOrder::Keys() const {
  std::vector<uint32_t> keys(CCategoryViewSortProperty::kMaxKeys);
  uint32_t count = static_cast<uint32_t>(keys.size());
  property_.CopyKeys(keys.data(), &count);
  keys.resize(count);
  return keys;
}

bool CSortPropertyTaskOrder::Less(const CTaskBasic& left, const CTaskBasic& right) const {
  // The comparison reads the tasks only; it takes them as it takes them
  // from a view's list.
  return less_({const_cast<CTaskBasic*>(&left)}, {const_cast<CTaskBasic*>(&right)});
}

}  // namespace QzTessary
