#pragma once

// Raises stored magnet tasks for the level loads: the main object with its
// link (the TaskBase Url column; the MagnetTask row repeats it), and the
// full object, which has no columns of its own.
//
// Threads: owning thread only.

#include <cstddef>

#include "taskmgr/CTaskRowReader.h"

namespace QzTessary {

class CTaskMgr;

class CMagnetTaskRowReader final : public CTaskRowReader {
 public:
  // Url, MagnetLink.
  static constexpr size_t kMainColumnCount = 2;

  // `taskMgr` must outlive the reader.
  explicit CMagnetTaskRowReader(CTaskMgr& taskMgr) : taskMgr_(taskMgr) {}

  HRESULT CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) override;
  HRESULT CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) override;
  size_t GetMainColumnCount() const override { return kMainColumnCount; }
  size_t GetFullColumnCount() const override { return 0; }
  void ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) override;
  HRESULT ReadFullColumns(CTaskExtra*, const QzGlobal::CStorageValueVector&, size_t&) override { return S_OK; }

 private:
  CTaskMgr& taskMgr_;
};

}  // namespace QzTessary
