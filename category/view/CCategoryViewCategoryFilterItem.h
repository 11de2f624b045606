#pragma once

// Accepts the tasks whose owner category has the given id (all ones: the
// tasks without a category). Owning thread only.

#include <cstdint>

#include "category/view/CCategoryViewFilterItem.h"

namespace QzTessary {

class CCategoryViewCategoryFilterItem final : public CCategoryViewFilterItem {
 public:
  explicit CCategoryViewCategoryFilterItem(uint32_t categoryId) : categoryId_(categoryId) {}

  bool Accept(const CTaskBasic& task) const override;
  void AppendCondition(std::u16string& condition) const override;

 private:
  const uint32_t categoryId_;
};

}  // namespace QzTessary
