#pragma once

// Raises stored BitTorrent tasks for the level loads: the main object with
// its seed file, trackers, display name and info hash, and its file table
// from the BtFile rows (torrent index and selection); the full object with
// its files (sizes, offsets, status, received size, path, name, hashes) and
// the download-file order, read back from torrent indexes once the files
// are in.
//
// Paths read back from a row pass the path guard like a torrent's: a row
// whose path or name would leave the task's folder keeps neither.
//
// Threads: owning thread only.

#include <cstddef>

#include "taskmgr/CTaskRowReader.h"

namespace QzTessary {

class CTaskMgr;

class CBtTaskRowReader final : public CTaskRowReader {
 public:
  // SeedFile, Tracker, DisplayName, InfoId.
  static constexpr size_t kMainColumnCount = 4;
  // Url, ReferenceUrl, StatisticsReferenceUrl, DownloadFileOrderData.
  static constexpr size_t kFullColumnCount = 4;

  // `taskMgr` must outlive the reader.
  explicit CBtTaskRowReader(CTaskMgr& taskMgr) : taskMgr_(taskMgr) {}

  HRESULT CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) override;
  HRESULT CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) override;
  size_t GetMainColumnCount() const override { return kMainColumnCount; }
  size_t GetFullColumnCount() const override { return kFullColumnCount; }
  void ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) override;
  HRESULT ReadFullColumns(CTaskExtra* full, const QzGlobal::CStorageValueVector& row, size_t& column) override;
  LoadKind GetOwnedRowKind() const override { return kLoadKindBtFile; }
  void ReadOwnedRow(CTask* main, LoadStep step, const QzGlobal::CStorageValueVector& row) override;
  void FinishOwnedRows(CTask* main, LoadStep step) override;

 private:
  CTaskMgr& taskMgr_;
};

}  // namespace QzTessary
