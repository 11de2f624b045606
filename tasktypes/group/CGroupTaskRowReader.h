#pragma once

// The group type's reader for the level loads: it makes a stored group's
// main and full objects, reads its GroupTask columns (sub-task order and
// the three settings) and its sub-task rows. A sub-task comes back as a
// record owned by the group (a group stored inside a group does not),
// chosen when its row says so, with its stored sizes and per-channel block
// sums in the group's statistics; a sub-task the cache still holds is
// listed again rather than made twice. After its rows the group takes its
// stored order.
//
// Threads: owning thread only.

#include "taskmgr/CTaskRowReader.h"

namespace QzTessary {

class CGroupTask;
class CTaskMgr;

class CGroupTaskRowReader final : public CTaskRowReader {
 public:
  static constexpr size_t kMainColumnCount = 4;

  // `taskMgr` must outlive the reader.
  explicit CGroupTaskRowReader(CTaskMgr& taskMgr) : taskMgr_(taskMgr) {}

  HRESULT CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) override;
  HRESULT CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) override;
  size_t GetMainColumnCount() const override { return kMainColumnCount; }
  size_t GetFullColumnCount() const override { return 0; }
  void ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) override;
  HRESULT ReadFullColumns(CTaskExtra*, const QzGlobal::CStorageValueVector&, size_t&) override { return S_OK; }

  LoadKind GetOwnedRowKind() const override { return kLoadKindSubTask; }
  size_t GetOwnerColumn() const override { return 1; }
  void ReadOwnedRow(CTask* main, LoadStep step, const QzGlobal::CStorageValueVector& row) override;
  void FinishOwnedRows(CTask* main, LoadStep step) override;

 private:
  // The sub-task of a row of the BasicToMain or BasicToFull statements,
  // listed in `group`; null when the row is ignored.
  CTaskBasic* ReadSubTaskRecord(CGroupTask& group, const QzGlobal::CStorageValueVector& row);

  CTaskMgr& taskMgr_;
};

}  // namespace QzTessary
