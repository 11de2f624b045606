/*
 * Turns changes of category views into storage commands. A builder makes one or more statement
 * parameters, picks the statement by its number, binds the values by position and moves the
 * parameters into a command that the caller then owns. In the update statements the new value sits
 * at position 0 and the view id at position 1. Creation alone is split in two, so that the same
 * row and counter statements can also join a command the caller already has.
 */
#include "category/CategoryViewCommands.h"

#include "foundation/storage/ConfigurationMgr.h"
#include "task/commands/SetTaskValues.h"

namespace QzTessary {

namespace {

using QzGlobal::CStorageStatementParameter;

// Ids, types and tag values are bound as 32-bit integers: all ones is -1.
int32_t AsColumn(uint32_t value) { return static_cast<int32_t>(value); }

// Statements 157 and 158 share one layout, text then view id, so callers differ just in the
// command type and the statement number. Swapping the two numbers would still compile and would
// write the name into the description.
template <class Command>
std::unique_ptr<Command> SetViewText(int32_t statementId, uint32_t viewId, std::u16string_view text) {
  auto parameter = std::make_unique<CStorageStatementParameter>(statementId);
  parameter->Values().SetString(0, text);
  parameter->Values().SetInt32(1, AsColumn(viewId));
  auto command = std::make_unique<Command>();
  command->AppendStatementParameter(std::move(parameter));
  return command;
}

// Both the sort setter and the manual order command write the column through this statement, so
// the two cannot drift apart in how they bind it.
std::unique_ptr<CStorageStatementParameter> SortPropertyStatement(uint32_t viewId, int64_t sortProperty) {
  auto parameter = std::make_unique<CStorageStatementParameter>(156);
  parameter->Values().SetInt64(0, sortProperty);
  parameter->Values().SetInt32(1, AsColumn(viewId));
  return parameter;
}

}  // namespace

void AppendCreateCategoryViewStatements(QzGlobal::CStorageSerialCommand& command,
                                        QzGlobal::CConfigurationMgr* configuration, const CategoryViewRow& row) {
  // These positions belong to the insert and differ from the columns the initial load reads: the
  // sort property is 3 here but column 6 there, and the description is 5 here but column 8 there.
  auto parameter = std::make_unique<CStorageStatementParameter>(149);
  QzGlobal::CStorageValueVector& values = parameter->Values();
  values.SetInt32(0, AsColumn(row.viewId));
  values.SetInt32(1, AsColumn(row.type));
  values.SetInt32(2, AsColumn(row.categoryId));
  values.SetInt64(3, row.sortProperty);
  values.SetInt32(4, AsColumn(row.tagValue));
  values.SetString(5, row.description);
  values.SetString(6, row.name);
  command.AppendStatementParameter(std::move(parameter));
  if (configuration == nullptr) return;
  // The counter follows the row in the same command. With no configuration manager, or when no
  // counter statement comes back, the row is appended alone.
  if (auto counter = configuration->SetValue(u"MaxCategoryViewId", row.viewId, u"")) {
    command.AppendStatementParameter(std::move(counter));
  }
}

std::unique_ptr<CCreateCategoryViewCommand> BuildCreateCategoryViewCommand(QzGlobal::CConfigurationMgr* configuration,
                                                                           const CategoryViewRow& row) {
  auto command = std::make_unique<CCreateCategoryViewCommand>();
  AppendCreateCategoryViewStatements(*command, configuration, row);
  return command;
}

// Removes the row by id alone; the "MaxCategoryViewId" counter is not lowered.
std::unique_ptr<CDestroyCategoryViewCommand> BuildDestroyCategoryViewCommand(uint32_t viewId) {
  auto parameter = std::make_unique<CStorageStatementParameter>(152);
  parameter->Values().SetInt32(0, AsColumn(viewId));
  auto command = std::make_unique<CDestroyCategoryViewCommand>();
  command->AppendStatementParameter(std::move(parameter));
  return command;
}

// Two views A and B give the statements 155(A), 156(A), 155(B), 156(B). An empty span gives a
// command without statements, not null.
std::unique_ptr<CSetCategoryViewsOrderDataCommand> BuildSetCategoryViewsOrderDataCommand(
    std::span<const CategoryViewOrder> views) {
  auto command = std::make_unique<CSetCategoryViewsOrderDataCommand>();
  for (const CategoryViewOrder& view : views) {
    auto order = std::make_unique<CStorageStatementParameter>(155);
    BindSetTaskValue(order->Values(), 0, U64ListBlob{view.taskIds});
    order->Values().SetInt32(1, AsColumn(view.viewId));
    command->AppendStatementParameter(std::move(order));
    command->AppendStatementParameter(SortPropertyStatement(view.viewId, kNoSortProperty));
  }
  return command;
}

// OrderData stays as stored, which does no harm while a sort property is set because the initial
// load then ignores it. Passing kNoSortProperty makes that stored order count again.
std::unique_ptr<CSetCategoryViewSortPropertyCommand> BuildSetCategoryViewSortPropertyCommand(uint32_t viewId,
                                                                                           int64_t sortProperty) {
  auto command = std::make_unique<CSetCategoryViewSortPropertyCommand>();
  command->AppendStatementParameter(SortPropertyStatement(viewId, sortProperty));
  return command;
}

std::unique_ptr<CSetCategoryViewDescriptionCommand> BuildSetCategoryViewDescriptionCommand(
    uint32_t viewId, std::u16string_view description) {
  return SetViewText<CSetCategoryViewDescriptionCommand>(157, viewId, description);
}

std::unique_ptr<CSetCategoryViewNameCommand> BuildSetCategoryViewNameCommand(uint32_t viewId,
                                                                           std::u16string_view name) {
  return SetViewText<CSetCategoryViewNameCommand>(158, viewId, name);
}

}  // namespace QzTessary
