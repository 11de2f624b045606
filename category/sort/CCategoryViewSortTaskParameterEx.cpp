/*
 * Builds the sort query with the column list as text 1 and the filter as text 2, and gives no
 * query when the list would be empty.
 */
#include "category/sort/CCategoryViewSortTaskParameterEx.h"

namespace QzTessary {

std::unique_ptr<CCategoryViewSortTaskParameterEx> CCategoryViewSortTaskParameterEx::Create(
    uint32_t viewId, const std::u16string& filter, const CCategoryViewSortProperty& property) {
  std::u16string columns;
  property.BuildColumnList(columns);
  if (columns.empty()) return nullptr;
  auto parameter = std::make_unique<CCategoryViewSortTaskParameterEx>(viewId);
  parameter->SetTextParameter(1, columns);
  parameter->SetTextParameter(2, filter);
  return parameter;
}

}  // namespace QzTessary
