#pragma once

// The full object of a magnet task: the common full record and nothing of
// its own; every CTaskExtra operation keeps its shared behaviour.
//
// Threads: owning thread only.

#include "platform/com/ComPtr.h"
#include "task/CTaskExtraT.h"
#include "task/TaskFullData.h"
#include "tasktypes/magnet/IMagnetTask.h"

namespace QzTessary {

class CMagnetTask;
class CTaskMgr;

class CMagnetTaskExtra final : public CTaskExtraT<CNullMagnetTaskExtra> {
 public:
  // Makes the full object of `task` and links both ways.
  static HRESULT CreateAndAttach(CMagnetTask& task, CTaskMgr* taskMgr,
                                 tessary::platform::ComPtr<CMagnetTaskExtra>& extra);

  // Nothing per file: a magnet task has none.
  void SetPendingBit(uint32_t, BOOL) override {}
  void RebaseFlowStatistics() override {}
  TaskFullData& GetFullData() override { return data_; }

 private:
  CMagnetTaskExtra() = default;
  ~CMagnetTaskExtra() override = default;

  // Owning thread only.
  TaskFullData data_;
};

}  // namespace QzTessary
