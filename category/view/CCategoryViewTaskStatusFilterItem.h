#pragma once

// Accepts the tasks whose reported status has its bit (1 << status) in the
// mask; mask 0 accepts every task. Owning thread only.

#include <cstdint>

#include "category/view/CCategoryViewFilterItem.h"

namespace QzTessary {

class CCategoryViewTaskStatusFilterItem final : public CCategoryViewFilterItem {
 public:
  explicit CCategoryViewTaskStatusFilterItem(uint32_t mask) : mask_(mask) {}

  bool Accept(const CTaskBasic& task) const override;
  void AppendCondition(std::u16string& condition) const override;

 private:
  const uint32_t mask_;
};

}  // namespace QzTessary
