#pragma once

// The end of a level load, as the group tests wait for it.

#include <vector>

#include "taskmgr/ITaskMgrLoadTaskCallback.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {

class GroupLoadCallback final : public UncountedSink<ITaskMgrLoadTaskCallback> {
 public:
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITask*) override { return S_OK; }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG) override {
    results.push_back(result);
    return S_OK;
  }
  std::vector<HRESULT> results;
};

}  // namespace tessary::test
