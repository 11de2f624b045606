#pragma once

// What the level loads need of a task type: making its main and full objects
// for a task that is known only at a lower level, and reading the type's own
// columns, which follow the common ones in the type's load statements. Each
// task type registers one reader with the task manager; a task whose type
// has none is not raised.
//
// A type whose tasks own rows of their own (the files of a Bt task, the
// sub-tasks of a group) names their kind: they are read after the task rows,
// and each task is finished and reported once its own rows are in.
//
// Columns are read through a running index that names the next column to
// read; a reader leaves it after its last column.
//
// Threads: owning thread only.

#include <cstddef>

#include "foundation/storage/StorageValueVector.h"
#include "platform/com/ComPtr.h"
#include "taskmgr/CLoadStatements.h"

namespace QzTessary {

class CTask;
class CTaskBasic;
class CTaskExtra;

class CTaskRowReader {
 public:
  // Makes the main object of `basic` and links it (CTaskBasic::SetMain).
  virtual HRESULT CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) = 0;
  // Makes the full object of `main` and links it (CTask::SetExtra).
  virtual HRESULT CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) = 0;
  // The type's columns after the common main columns, and after the common
  // full columns.
  virtual size_t GetMainColumnCount() const = 0;
  virtual size_t GetFullColumnCount() const = 0;
  virtual void ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) = 0;
  // A failure leaves the task without the full level.
  virtual HRESULT ReadFullColumns(CTaskExtra* full, const QzGlobal::CStorageValueVector& row, size_t& column) = 0;

  // The kind of the rows the type's tasks own; kLoadKindNone: none.
  virtual LoadKind GetOwnedRowKind() const { return kLoadKindNone; }
  // The column of an owned row that holds its task's id.
  virtual size_t GetOwnerColumn() const { return 0; }
  // One owned row of `main`'s task, read by the statement of `step`.
  virtual void ReadOwnedRow(CTask* main, LoadStep step, const QzGlobal::CStorageValueVector& row) {
    (void)main, (void)step, (void)row;
  }
  // After the last owned row of `main`'s task for `step` (sums, orders).
  virtual void FinishOwnedRows(CTask* main, LoadStep step) { (void)main, (void)step; }

 protected:
  ~CTaskRowReader() = default;
};

}  // namespace QzTessary
