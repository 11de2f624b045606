#pragma once

// The full object of a magnet task: the common full-level data only; every
// operation keeps the shared behaviour.
//
// Threads: owning thread only.

#include "platform/com/ComPtr.h"
#include "task/CTaskExtraT.h"
#include "task/TaskFullData.h"

namespace QzTessary {

class CMagnetTaskExtra final : public CTaskExtraT<ITaskExtra> {
 public:
  // Makes the full object of `main` and links both ways.
  static HRESULT CreateAndAttach(CTask& main, CTaskMgr* taskMgr, tessary::platform::ComPtr<CTaskExtra>& extra);

  HRESULT QueryInterface(REFIID iid, void** object) override { return CTaskExtraT::QueryInterface(iid, object); }
  ULONG AddRef() override { return CTaskExtra::AddRef(); }
  ULONG Release() override { return CTaskExtra::Release(); }

  // A magnet task has no per-file state.
  void SetPendingBit(uint32_t, BOOL) override {}
  void RebaseFlowStatistics() override {}
  TaskFullData& GetFullData() override { return data_; }

 private:
  CMagnetTaskExtra() = default;
  ~CMagnetTaskExtra() override = default;

  TaskFullData data_;
};

}  // namespace QzTessary
