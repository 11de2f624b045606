#pragma once

// The storage commands that carry the views' changes to the CategoryView
// table: a new row (with the "MaxCategoryViewId" counter in the same
// savepoint), a removed row, the manual task order, the sort property and
// the two texts. Every value is copied into the statements when the
// command is built.
//
// OrderData holds the view's task ids in view order, each a little-endian
// u64, with no header; a view without tasks stores no bytes.
//
// Threads: built on the owning thread, run on the storage worker.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "category/CategoryCommands.h"

namespace QzTessary {

inline constexpr GUID CREATE_CATEGORY_VIEW_COMMAND_GUID =
    tessary::platform::MakeGuid("{8F95CD07-1752-444E-8875-F06834FF818A}");
inline constexpr GUID DESTROY_CATEGORY_VIEW_COMMAND_GUID =
    tessary::platform::MakeGuid("{D86804F7-CEBE-46F5-905A-2B6003626A63}");
inline constexpr GUID SET_CATEGORY_VIEWS_ORDER_DATA_COMMAND_GUID =
    tessary::platform::MakeGuid("{EDA39988-5A81-4A00-95F7-ED518451DFDD}");
inline constexpr GUID SET_CATEGORY_VIEW_SORT_PROPERTY_COMMAND_GUID =
    tessary::platform::MakeGuid("{54E84605-13D4-4621-A23E-F56C858BDED0}");
inline constexpr GUID SET_CATEGORY_VIEW_DESCRIPTION_COMMAND_GUID =
    tessary::platform::MakeGuid("{3B951904-D9FE-4960-A5AD-6391823CBE26}");
inline constexpr GUID SET_CATEGORY_VIEW_NAME_COMMAND_GUID =
    tessary::platform::MakeGuid("{6B198CAF-5A33-414E-9EA1-56134F3D9047}");

using CCreateCategoryViewCommand = CCategoryStatementCommandT<CREATE_CATEGORY_VIEW_COMMAND_GUID>;
using CDestroyCategoryViewCommand = CCategoryStatementCommandT<DESTROY_CATEGORY_VIEW_COMMAND_GUID>;
using CSetCategoryViewsOrderDataCommand = CCategoryStatementCommandT<SET_CATEGORY_VIEWS_ORDER_DATA_COMMAND_GUID>;
using CSetCategoryViewSortPropertyCommand = CCategoryStatementCommandT<SET_CATEGORY_VIEW_SORT_PROPERTY_COMMAND_GUID>;
using CSetCategoryViewDescriptionCommand = CCategoryStatementCommandT<SET_CATEGORY_VIEW_DESCRIPTION_COMMAND_GUID>;
using CSetCategoryViewNameCommand = CCategoryStatementCommandT<SET_CATEGORY_VIEW_NAME_COMMAND_GUID>;

// The sort property of a view kept in manual order.
inline constexpr int64_t kNoSortProperty = -1;

// What a CategoryView row holds when it is created.
struct CategoryViewRow {
  uint32_t viewId;
  uint32_t type;
  uint32_t categoryId;  // all ones for an aggregate view
  int64_t sortProperty;
  uint32_t tagValue;
  std::u16string description;
  std::u16string name;
};

// A view's manual order: its id and its task ids in view order.
struct CategoryViewOrder {
  uint32_t viewId;
  std::span<const uint64_t> taskIds;
};

// Appends the row and the counter to `command` (the category creation
// stores the views of a new child in its own savepoint).
void AppendCreateCategoryViewStatements(QzGlobal::CStorageSerialCommand& command,
                                        QzGlobal::CConfigurationMgr* configuration, const CategoryViewRow& row);
std::unique_ptr<CCreateCategoryViewCommand> BuildCreateCategoryViewCommand(QzGlobal::CConfigurationMgr* configuration,
                                                                           const CategoryViewRow& row);
std::unique_ptr<CDestroyCategoryViewCommand> BuildDestroyCategoryViewCommand(uint32_t viewId);
// Per view in order: its OrderData, then no sort property, so a stored view
// has either a sort property or a manual order.
std::unique_ptr<CSetCategoryViewsOrderDataCommand> BuildSetCategoryViewsOrderDataCommand(
    std::span<const CategoryViewOrder> views);
std::unique_ptr<CSetCategoryViewSortPropertyCommand> BuildSetCategoryViewSortPropertyCommand(uint32_t viewId,
                                                                                           int64_t sortProperty);
std::unique_ptr<CSetCategoryViewDescriptionCommand> BuildSetCategoryViewDescriptionCommand(
    uint32_t viewId, std::u16string_view description);
std::unique_ptr<CSetCategoryViewNameCommand> BuildSetCategoryViewNameCommand(uint32_t viewId,
                                                                           std::u16string_view name);

}  // namespace QzTessary
