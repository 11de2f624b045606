/*
 * Builds the storage commands that keep category rows in step with the tree in memory. Each
 * statement is a number plus values bound by position, and the builders append them to a command
 * that is returned to the caller to post. Sibling order is stored as a next id in the rows, so
 * creating, destroying or moving a category also rewrites the row of the sibling before it. The
 * order of appending matters where two statements touch the same row.
 */
#include "category/CategoryCommands.h"

#include "foundation/storage/ConfigurationMgr.h"

namespace QzTessary {

namespace {

using QzGlobal::CStorageStatementParameter;

// Ids are bound as 32-bit integers: all ones is stored as -1.
int32_t AsColumn(uint32_t id) { return static_cast<int32_t>(id); }

// Makes the row of id point to nextId as its following sibling. The new link is value 0 and the
// row's own id is value 1, the reverse of the argument order; swapping them would relink the wrong
// row.
std::unique_ptr<CStorageStatementParameter> SetNextId(uint32_t id, uint32_t nextId) {
  auto parameter = std::make_unique<CStorageStatementParameter>(159);
  parameter->Values().SetInt32(0, AsColumn(nextId));
  parameter->Values().SetInt32(1, AsColumn(id));
  return parameter;
}

// Starts a command with its first statement; callers may append more, as the creation of a
// category does.
template <class Command>
std::unique_ptr<Command> WithStatement(std::unique_ptr<CStorageStatementParameter> parameter) {
  auto command = std::make_unique<Command>();
  command->AppendStatementParameter(std::move(parameter));
  return command;
}

// The GUID is a template argument, so each column gets a command type of its own while the binding
// is shared: the new value first, the row's id second.
template <GUID Guid>
std::unique_ptr<QzGlobal::CCommand> SetColumn(int32_t statementId, uint32_t id, QzGlobal::CStorageValue value) {
  auto parameter = std::make_unique<CStorageStatementParameter>(statementId);
  parameter->Values().Set(0, std::move(value));
  parameter->Values().SetInt32(1, AsColumn(id));
  return WithStatement<CCategoryStatementCommandT<Guid>>(std::move(parameter));
}

}  // namespace

// Adds a row between two siblings. Inserting 9 between 4 and 6 binds 9, the parent and 6 in the
// new row, then sets the next id of 4 to 9.
std::unique_ptr<CCreateChildCategoryCommand> BuildCreateChildCategoryCommand(QzGlobal::CConfigurationMgr* configuration,
                                                                             uint32_t id, uint32_t parentId,
                                                                             uint32_t previousId, uint32_t nextId) {
  auto row = std::make_unique<CStorageStatementParameter>(148);
  row->Values().SetInt32(0, AsColumn(id));
  row->Values().SetInt32(1, AsColumn(parentId));
  row->Values().SetInt32(2, AsColumn(nextId));
  auto command = WithStatement<CCreateChildCategoryCommand>(std::move(row));
  // The id counter travels in the same command as the row that uses the id. It is left out without
  // a configuration manager or when SetValue yields no statement.
  if (configuration != nullptr) {
    if (auto counter = configuration->SetValue(u"MaxCategoryId", id, u"")) {
      command->AppendStatementParameter(std::move(counter));
    }
  }
  // A first child has no sibling before it, so there is no link to rewrite.
  if (previousId != kNoCategoryId) command->AppendStatementParameter(SetNextId(previousId, id));
  return command;
}

// Closes the gap in the sibling chain before the statements for the category itself. With siblings
// 4, 9 and 6, destroying 9 first sets the next id of 4 to 6.
std::unique_ptr<CDestroyChildCategoryCommand> BuildDestroyChildCategoryCommand(uint32_t id, uint32_t previousId,
                                                                               uint32_t nextId) {
  auto command = std::make_unique<CDestroyChildCategoryCommand>();
  if (previousId != kNoCategoryId) command->AppendStatementParameter(SetNextId(previousId, nextId));
  // Both statements take the category's id as their one value and are appended in the order
  // listed, 151 before 150.
  for (int32_t statementId : {151, 150}) {
    auto parameter = std::make_unique<CStorageStatementParameter>(statementId);
    parameter->Values().SetInt32(0, AsColumn(id));
    command->AppendStatementParameter(std::move(parameter));
  }
  return command;
}

// Each relation describes one move: the old neighbours are joined, the new previous sibling is
// pointed at the moved category, and the moved row then gets its new parent and next id. Relations
// are appended in the order given, so a later one may build on links set by an earlier one.
std::unique_ptr<CInsertChildCategoryCommand> BuildInsertChildCategoryCommand(
    const std::vector<CCategoryChangedRelations>& relations) {
  auto command = std::make_unique<CInsertChildCategoryCommand>();
  for (const CCategoryChangedRelations& r : relations) {
    // This must come before the next statement, as both may rewrite one row. If 9 stays between 4
    // and 6, 4 is first linked to 6 and then to 9; reversed, 9 would drop out of the chain.
    if (r.oldPreviousId != kNoCategoryId) command->AppendStatementParameter(SetNextId(r.oldPreviousId, r.oldNextId));
    if (r.newPreviousId != kNoCategoryId) command->AppendStatementParameter(SetNextId(r.newPreviousId, r.movedId));
    auto relink = std::make_unique<CStorageStatementParameter>(161);
    relink->Values().SetInt32(0, AsColumn(r.newParentId));
    relink->Values().SetInt32(1, AsColumn(r.newNextId));
    relink->Values().SetInt32(2, AsColumn(r.movedId));
    command->AppendStatementParameter(std::move(relink));
  }
  return command;
}

// Reordering under one parent changes only next ids, so the caller passes the rows whose link
// changed and no parent is written.
std::unique_ptr<CMoveChildCategoryCommand> BuildMoveChildCategoryCommand(const std::vector<CategoryNextLink>& links) {
  auto command = std::make_unique<CMoveChildCategoryCommand>();
  for (const CategoryNextLink& link : links) command->AppendStatementParameter(SetNextId(link.id, link.nextId));
  return command;
}

// Appends to a command the caller already has, so task assignments can travel with other
// statements. Task ids are bound as 64-bit values, category ids as 32-bit ones.
void AppendTaskCategoryStatements(QzGlobal::CStorageSerialCommand& command,
                                  const std::vector<TaskCategoryLink>& links) {
  for (const TaskCategoryLink& link : links) {
    auto parameter = std::make_unique<CStorageStatementParameter>(67);
    parameter->Values().SetInt32(0, AsColumn(link.categoryId));
    parameter->Values().SetInt64(1, static_cast<int64_t>(link.taskId));
    command.AppendStatementParameter(std::move(parameter));
  }
}

std::unique_ptr<CCategoryInsertTaskCommand> BuildCategoryInsertTaskCommand(const std::vector<TaskCategoryLink>& links) {
  // Without links there is nothing to post, so the caller must be ready for a null command.
  if (links.empty()) return nullptr;
  auto command = std::make_unique<CCategoryInsertTaskCommand>();
  AppendTaskCategoryStatements(*command, links);
  return command;
}

// Each case pairs a column's statement number with its command GUID; the two must change together,
// or a command would be labelled as one column and write another. The caller supplies a value of
// the type the column expects, as it is bound without a check here.
std::unique_ptr<QzGlobal::CCommand> BuildSetCategoryColumnCommand(CategoryColumn column, uint32_t id,
                                                                  QzGlobal::CStorageValue value) {
  switch (column) {
    case CategoryColumn::kName:
      return SetColumn<SET_CATEGORY_NAME_COMMAND_GUID>(162, id, std::move(value));
    case CategoryColumn::kDescription:
      return SetColumn<SET_CATEGORY_DESCRIPTION_COMMAND_GUID>(163, id, std::move(value));
    case CategoryColumn::kDefaultPath:
      return SetColumn<SET_CATEGORY_DEFAULT_PATH_COMMAND_GUID>(164, id, std::move(value));
    case CategoryColumn::kIconIndex:
      return SetColumn<SET_CATEGORY_ICON_INDEX_COMMAND_GUID>(165, id, std::move(value));
    case CategoryColumn::kIconPath:
      return SetColumn<SET_CATEGORY_ICON_PATH_COMMAND_GUID>(166, id, std::move(value));
    case CategoryColumn::kUserName:
      return SetColumn<SET_CATEGORY_USER_NAME_COMMAND_GUID>(167, id, std::move(value));
    case CategoryColumn::kPassword:
      return SetColumn<SET_CATEGORY_PASSWORD_COMMAND_GUID>(168, id, std::move(value));
    case CategoryColumn::kPasswordV2:
      return SetColumn<SET_CATEGORY_PASSWORD_V2_COMMAND_GUID>(169, id, std::move(value));
    case CategoryColumn::kAccountPassword:
      return SetColumn<SET_CATEGORY_ACCOUNT_PASSWORD_COMMAND_GUID>(170, id, std::move(value));
  }
  // Reached only by a value outside the enumerators handled above; the caller then gets null.
  return nullptr;
}

}  // namespace QzTessary
