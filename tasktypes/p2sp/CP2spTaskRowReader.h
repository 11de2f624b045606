#pragma once

// The P2sp type's reader for the level loads: it makes the main object of a
// stored task and reads the P2sp main columns (URLs, hashes, naming type,
// the two P2spTask flags, code pages); the full object and its columns come
// through the type's hooks.
//
// Threads: owning thread only.

#include "taskmgr/CTaskRowReader.h"
#include "tasktypes/p2sp/P2spTaskHooks.h"

namespace QzTessary {

class CTaskMgr;

class CP2spTaskRowReader final : public CTaskRowReader {
 public:
  static constexpr size_t kMainColumnCount = 10;
  static constexpr size_t kFullColumnCount = 16;

  // Both must outlive the reader.
  CP2spTaskRowReader(CTaskMgr& taskMgr, const P2spTaskHooks& hooks) : taskMgr_(taskMgr), hooks_(hooks) {}

  HRESULT CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) override;
  // E_NOTIMPL without the full object's hook.
  HRESULT CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) override;
  size_t GetMainColumnCount() const override { return kMainColumnCount; }
  size_t GetFullColumnCount() const override { return kFullColumnCount; }
  void ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) override;
  HRESULT ReadFullColumns(CTaskExtra* full, const QzGlobal::CStorageValueVector& row, size_t& column) override;

 private:
  CTaskMgr& taskMgr_;
  const P2spTaskHooks& hooks_;
};

}  // namespace QzTessary
