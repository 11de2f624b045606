#pragma once

// Commits a new group task in one savepoint: its TaskBase row, its GroupTask
// row (statement 5: sub-task order, the three settings), and, so that
// membership is never stored without the group's row, GroupTaskId of each
// sub-task (68) and the choice of the chosen ones (138/139).
//
// Threads: as CCreateTaskCommandBase.

#include <cstdint>
#include <vector>

#include "taskmgr/CCreateTaskCommandBase.h"

namespace QzTessary {

class CGroupTask;

inline constexpr GUID CREATE_GROUP_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{5C1E4E0B-7A31-4F3B-9A0F-6D2B8E94C105}");

class CCreateGroupTaskCommand final : public CCreateTaskCommandT<CREATE_GROUP_TASK_COMMAND_GUID> {
 public:
  static constexpr int32_t kGroupRowStatementId = 5;

  // The group's values, copied on the owning thread.
  struct Rows {
    std::vector<uint64_t> subTaskIds;
    std::vector<uint64_t> chosenIds;
    bool downloadInOrder = false;
    uint32_t downloadingSubTaskCount = 0;
    uint32_t smartMoveTimeout = 0;
  };
  static Rows RowsOf(const CGroupTask& group);

  explicit CCreateGroupTaskCommand(Rows rows) : rows_(std::move(rows)) {}

 protected:
  HRESULT AppendTypeRows(CTask& task) override;

 private:
  const Rows rows_;
};

}  // namespace QzTessary
