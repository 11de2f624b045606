#pragma once

// The full object of a group task: ITaskExtra only (its file list and
// property verification answer E_NOTIMPL), the common full record, and the
// group's channel figures, which are the sums of its chosen sub-tasks'.
//
// Threads: owning thread only.

#include "platform/com/ComPtr.h"
#include "task/CTaskExtraT.h"
#include "tasktypes/group/GroupTaskData.h"

namespace QzTessary {

class CTask;
class CTaskMgr;
struct SubTaskRefreshInfo;

class CGroupTaskExtra final : public CTaskExtraT<ITaskExtra> {
 public:
  // Made, linked to `main` (which holds it) and given the task manager.
  static HRESULT CreateAndAttach(CTask& main, CTaskMgr* taskMgr, tessary::platform::ComPtr<CGroupTaskExtra>& extra);

  void SetPendingBit(uint32_t, BOOL) override {}
  void RebaseFlowStatistics() override {}
  TaskFullData& GetFullData() override { return data_; }

  // The group's channel info takes the aggregate's counters (unless the
  // group succeeded), speeds and channel sizes and announces what changed;
  // a stopped, finished or failed group's channel info shows no speeds (the
  // caller zeroes the aggregate's). The sizes
  // are written when the group is stored and (`flag` or it is not running).
  // E_FAIL without main object or task manager.
  HRESULT UpdateChannelInfo(uint32_t status, BOOL flag, const SubTaskRefreshInfo& aggregate);

 private:
  CGroupTaskExtra() = default;
  ~CGroupTaskExtra() override = default;

  GroupTaskFullData data_;
};

}  // namespace QzTessary
