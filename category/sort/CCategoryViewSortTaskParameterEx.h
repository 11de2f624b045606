#pragma once

// The sort query of one view (statement 187): the task ids and the sort
// columns of the view's top-level tasks, for the view's filter.
//
// Threads: made on the owning thread, filled by the storage worker, read at
// delivery (the command hand-over orders the accesses).

#include <cstdint>
#include <memory>
#include <string>

#include "category/sort/CCategoryViewSortProperty.h"
#include "foundation/storage/StorageStatementParameter.h"

namespace QzTessary {

class CCategoryViewSortTaskParameterEx final : public QzGlobal::CStorageStatementParameter {
 public:
  static constexpr int32_t kStatementId = 187;

  // Null when no key of `property` has a column.
  static std::unique_ptr<CCategoryViewSortTaskParameterEx> Create(uint32_t viewId, const std::u16string& filter,
                                                                  const CCategoryViewSortProperty& property);

  explicit CCategoryViewSortTaskParameterEx(uint32_t viewId) : CStorageStatementParameter(kStatementId), viewId_(viewId) {}

  uint32_t GetViewId() const { return viewId_; }

 private:
  const uint32_t viewId_;
};

}  // namespace QzTessary
