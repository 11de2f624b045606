#pragma once
// The set-property commands that write their values with one statement:
// the values bind ?1.. in order, then the task id; a per-file command binds
// its value, the task id, then the file index. SetTaskCommands.h names each
// command. Threads as CSetTaskCommandMergingBase.

#include <cstdint>

#include "task/commands/CSetTaskCommandMergingBase.h"
#include "task/commands/SetTaskValues.h"

namespace QzTessary {

template <int32_t Statement, SetTaskMergeKind Kind, bool KeptAtStop, class... Values>
class CSetTaskPropertyCommandT final
    : public CSetTaskCommandMergingBase,
      public CSetTaskCommandCreatorT<CSetTaskPropertyCommandT<Statement, Kind, KeptAtStop, Values...>> {
 public:
  static constexpr int32_t kStatement = Statement;

  HRESULT Init(uint64_t taskId, Values... values) {
    SetTarget(taskId);
    QzGlobal::CStorageValueVector& row = AddStatement(Statement).Values();
    row.Reserve(sizeof...(Values) + 1);
    size_t index = 0;
    (BindSetTaskValue(row, index++, values), ...);
    row.SetInt64(index, static_cast<int64_t>(taskId));
    return S_OK;
  }

 private:
  friend class CSetTaskCommandCreatorT<CSetTaskPropertyCommandT>;
  CSetTaskPropertyCommandT() : CSetTaskCommandMergingBase(Kind, KeptAtStop) {}
};

template <int32_t Statement, SetTaskMergeKind Kind, bool KeptAtStop, class Value>
class CSetBtTaskFilePropertyCommandT final
    : public CSetTaskCommandMergingBase,
      public CSetTaskCommandCreatorT<CSetBtTaskFilePropertyCommandT<Statement, Kind, KeptAtStop, Value>> {
 public:
  static constexpr int32_t kStatement = Statement;

  HRESULT Init(uint64_t taskId, int32_t fileIndex, Value value) {
    SetTarget(taskId, fileIndex);
    QzGlobal::CStorageValueVector& row = AddStatement(Statement).Values();
    row.Reserve(3);
    BindSetTaskValue(row, 0, value);
    row.SetInt64(1, static_cast<int64_t>(taskId));
    row.SetInt32(2, fileIndex);
    return S_OK;
  }

 private:
  friend class CSetTaskCommandCreatorT<CSetBtTaskFilePropertyCommandT>;
  // Per-file writes supersede only older writes of the same file.
  CSetBtTaskFilePropertyCommandT() : CSetTaskCommandMergingBase(Kind, KeptAtStop, true) {}
};

}  // namespace QzTessary
