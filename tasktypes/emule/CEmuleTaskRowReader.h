#pragma once

// The Emule type's reader for the level loads: it makes the main and full
// objects of a stored task and reads the Emule main columns (link, hashes,
// reference URL, configuration folder, file hash) and full columns
// (statistics reference URL).
//
// Threads: owning thread only.

#include "taskmgr/CTaskRowReader.h"

namespace QzTessary {

class CTaskMgr;

class CEmuleTaskRowReader final : public CTaskRowReader {
 public:
  static constexpr size_t kMainColumnCount = 6;
  static constexpr size_t kFullColumnCount = 4;

  // `taskMgr` must outlive the reader.
  explicit CEmuleTaskRowReader(CTaskMgr& taskMgr) : taskMgr_(taskMgr) {}

  HRESULT CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) override;
  HRESULT CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) override;
  size_t GetMainColumnCount() const override { return kMainColumnCount; }
  size_t GetFullColumnCount() const override { return kFullColumnCount; }
  void ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) override;
  HRESULT ReadFullColumns(CTaskExtra* full, const QzGlobal::CStorageValueVector& row, size_t& column) override;

 private:
  CTaskMgr& taskMgr_;
};

}  // namespace QzTessary
