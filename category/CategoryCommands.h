#pragma once

// The storage commands that carry the category tree's changes to the
// Category table: each is a simple storage statement command with a class
// id of its own, and every value it needs is copied into its statement
// parameters when it is built, so later changes of the categories never
// reach a queued command. The builders fill the statements in the order the
// storage worker runs them inside one savepoint.
//
// The rows hold the tree as links: a row's ParentId names its parent and its
// NextId its next sibling (all ones for the root and for the last sibling),
// so the builders rewrite exactly the links an operation changed.
//
// Threads: built on the owning thread, run on the storage worker.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/storage/SimpleStorageManipulationSerialCommandT.h"
#include "platform/log/DiagnosticLog.h"
#include "tessary/Guid.h"

namespace QzGlobal {
class CConfigurationMgr;
}

namespace QzTessary {

inline constexpr uint32_t kNoCategoryId = ~uint32_t{0};

inline constexpr GUID CREATE_CHILD_CATEGORY_COMMAND_GUID =
    tessary::platform::MakeGuid("{DFFE5CE5-B5FC-4E44-ABBB-842596EB21FB}");
inline constexpr GUID DESTROY_CHILD_CATEGORY_COMMAND_GUID =
    tessary::platform::MakeGuid("{1325F19A-3354-474B-833C-6E50D4A24C9D}");
inline constexpr GUID INSERT_CHILD_CATEGORY_COMMAND_GUID =
    tessary::platform::MakeGuid("{12C8434D-AD42-436F-A727-8049ABA2DA91}");
inline constexpr GUID MOVE_CHILD_CATEGORY_COMMAND_GUID =
    tessary::platform::MakeGuid("{1E04AC6F-B539-4F86-B022-7B4B35C80601}");
inline constexpr GUID SET_CATEGORY_NAME_COMMAND_GUID =
    tessary::platform::MakeGuid("{780B9B07-8022-403B-A7A8-F82654AD0577}");
inline constexpr GUID SET_CATEGORY_DESCRIPTION_COMMAND_GUID =
    tessary::platform::MakeGuid("{15BECBEA-91DE-4A33-B439-2ACCA5C3945C}");
inline constexpr GUID SET_CATEGORY_DEFAULT_PATH_COMMAND_GUID =
    tessary::platform::MakeGuid("{9D3AC956-255E-44CB-987F-463C773F2DC0}");
inline constexpr GUID SET_CATEGORY_ICON_INDEX_COMMAND_GUID =
    tessary::platform::MakeGuid("{0C742CDA-86CE-4AFB-9BAF-87A9E4E4DBD9}");
inline constexpr GUID SET_CATEGORY_ICON_PATH_COMMAND_GUID =
    tessary::platform::MakeGuid("{D1009BA9-22E4-49C1-A2EB-363BFD723A1B}");
inline constexpr GUID SET_CATEGORY_USER_NAME_COMMAND_GUID =
    tessary::platform::MakeGuid("{AC84BFD9-EA54-4E12-9015-B705967250F4}");
inline constexpr GUID SET_CATEGORY_PASSWORD_COMMAND_GUID =
    tessary::platform::MakeGuid("{F0A1AC4A-842E-41CF-837E-08ACCCD1107D}");
inline constexpr GUID SET_CATEGORY_PASSWORD_V2_COMMAND_GUID =
    tessary::platform::MakeGuid("{B6F254B7-47CD-44B9-89EA-C166C99E9FF8}");
inline constexpr GUID SET_CATEGORY_ACCOUNT_PASSWORD_COMMAND_GUID =
    tessary::platform::MakeGuid("{684F3857-446E-4492-977F-AE1B1BA8D715}");
inline constexpr GUID CATEGORY_INSERT_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{2F2BBE1B-199F-4FF2-A234-54A9AC3B63AB}");

// One command class per class id; the statements are its whole work. Memory
// already holds the change when a statement fails and the savepoint rolls
// back, so the failure is at least never silent.
template <GUID Guid>
class CCategoryStatementCommandT
    : public QzGlobal::CSimpleStorageManipulationSerialCommandT<CCategoryStatementCommandT<Guid>, Guid> {
 protected:
  void OnComplete(HRESULT result) override {
    if (FAILED(result)) tessary::platform::LogCause("a category change was not stored; memory keeps it");
  }
};

using CCreateChildCategoryCommand = CCategoryStatementCommandT<CREATE_CHILD_CATEGORY_COMMAND_GUID>;
using CDestroyChildCategoryCommand = CCategoryStatementCommandT<DESTROY_CHILD_CATEGORY_COMMAND_GUID>;
using CInsertChildCategoryCommand = CCategoryStatementCommandT<INSERT_CHILD_CATEGORY_COMMAND_GUID>;
using CMoveChildCategoryCommand = CCategoryStatementCommandT<MOVE_CHILD_CATEGORY_COMMAND_GUID>;
using CCategoryInsertTaskCommand = CCategoryStatementCommandT<CATEGORY_INSERT_TASK_COMMAND_GUID>;

// Where one category moved from and to (all ones where there is none).
struct CCategoryChangedRelations {
  uint32_t movedId;
  uint32_t oldPreviousId;
  uint32_t oldNextId;
  uint32_t newParentId;
  uint32_t newPreviousId;
  uint32_t newNextId;
};

// The row of a new child that already points at its successor, the
// "MaxCategoryId" counter in the same savepoint, then the predecessor's link.
std::unique_ptr<CCreateChildCategoryCommand> BuildCreateChildCategoryCommand(QzGlobal::CConfigurationMgr* configuration,
                                                                             uint32_t id, uint32_t parentId,
                                                                             uint32_t previousId, uint32_t nextId);
// The predecessor skips the child before the child's view rows and its row go.
std::unique_ptr<CDestroyChildCategoryCommand> BuildDestroyChildCategoryCommand(uint32_t id, uint32_t previousId,
                                                                               uint32_t nextId);
// Per record in order: close the old gap, open the new one, relink the row.
std::unique_ptr<CInsertChildCategoryCommand> BuildInsertChildCategoryCommand(
    const std::vector<CCategoryChangedRelations>& relations);
struct CategoryNextLink {
  uint32_t id;
  uint32_t nextId;
};
std::unique_ptr<CMoveChildCategoryCommand> BuildMoveChildCategoryCommand(const std::vector<CategoryNextLink>& links);

// A task's new TaskBase.CategoryId (all ones: no category).
struct TaskCategoryLink {
  uint64_t taskId;
  uint32_t categoryId;
};
// One CategoryId update per task, in order; null for no tasks.
std::unique_ptr<CCategoryInsertTaskCommand> BuildCategoryInsertTaskCommand(const std::vector<TaskCategoryLink>& links);
// The same statements appended to another command's savepoint.
void AppendTaskCategoryStatements(QzGlobal::CStorageSerialCommand& command,
                                  const std::vector<TaskCategoryLink>& links);

// The columns that one setter command each writes.
enum class CategoryColumn {
  kName,
  kDescription,
  kDefaultPath,
  kIconIndex,
  kIconPath,
  kUserName,
  kPassword,  // the protected text: callers bind CCategoryPasswordCodec's form
  kPasswordV2,
  kAccountPassword,
};
// `value` is bound as the column's new value: a wide text, a 32-bit integer
// (the icon index) or the bytes (a null value for empty bytes).
std::unique_ptr<QzGlobal::CCommand> BuildSetCategoryColumnCommand(CategoryColumn column, uint32_t id,
                                                                  QzGlobal::CStorageValue value);

}  // namespace QzTessary
