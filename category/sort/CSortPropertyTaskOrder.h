#pragma once

// A view's order under a sort property: the view's seam for sorted order,
// comparing live tasks with the property's keys. Owning thread only.

#include "category/sort/CCategoryViewSortProperty.h"
#include "category/sort/CSortTaskFunctor.h"
#include "category/view/CCategoryViewTaskOrder.h"

namespace QzTessary {

class CSortPropertyTaskOrder final : public CCategoryViewTaskOrder {
 public:
  explicit CSortPropertyTaskOrder(const CCategoryViewSortProperty& property) : property_(property), less_(property) {}

  const CCategoryViewSortProperty& Property() const { return property_; }

  std::vector<uint32_t> Keys() const override;
  bool Less(const CTaskBasic& left, const CTaskBasic& right) const override;
  bool ReadsFields(uint32_t changeMask) const override { return property_.TestFieldMask(changeMask); }

 private:
  const CCategoryViewSortProperty property_;
  const CSortTaskFunctor less_;
};

}  // namespace QzTessary
