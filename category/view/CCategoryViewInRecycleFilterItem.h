#pragma once

// Accepts tasks by recycle state: bit 0 of the mask the tasks in the recycle
// bin, bit 1 those outside it; mask 0 accepts every task.
//
// A background task stores RemovingToRecycleTime as the mock value -1, which
// neither SQL term matches; in memory it is therefore in neither state
// either, so a task that turns background leaves every view whose filter
// asks for a recycle state, as the stored rows do.
//
// Owning thread only.

#include <cstdint>

#include "category/view/CCategoryViewFilterItem.h"

namespace QzTessary {

class CCategoryViewInRecycleFilterItem final : public CCategoryViewFilterItem {
 public:
  static constexpr uint32_t kInRecycle = 1;
  static constexpr uint32_t kNotInRecycle = 2;

  explicit CCategoryViewInRecycleFilterItem(uint32_t mask) : mask_(mask) {}

  bool Accept(const CTaskBasic& task) const override;
  void AppendCondition(std::u16string& condition) const override;

 private:
  const uint32_t mask_;
};

}  // namespace QzTessary
