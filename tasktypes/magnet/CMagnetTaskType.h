#pragma once

// The magnet task type as the kernel holds it: its creator and row reader,
// registered with the task manager for as long as this object lives.
// Stored magnet tasks come back from their TaskBase and MagnetTask rows.
//
// Threads: owning thread only.

#include "taskmgr/CTaskRowReader.h"
#include "taskmgr/CTaskTypeCreator.h"

namespace QzTessary {

class CTaskMgr;

class CMagnetTaskType final : public CTaskTypeCreator, public CTaskRowReader {
 public:
  // Url, MagnetLink.
  static constexpr size_t kMainColumnCount = 2;

  // `taskMgr` must outlive this object.
  explicit CMagnetTaskType(CTaskMgr& taskMgr);
  ~CMagnetTaskType();
  CMagnetTaskType(const CMagnetTaskType&) = delete;
  CMagnetTaskType& operator=(const CMagnetTaskType&) = delete;

  HRESULT CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) override;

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
