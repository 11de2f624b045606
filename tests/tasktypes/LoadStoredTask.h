#pragma once

// Loads one stored task again, from a fresh record, through the task
// manager's single-task load: what the task-type tests use to see that a
// commit stored what a later start-up needs.

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/message/MessageLoop.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"
#include "tests/support/UncountedSink.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {

class LoadTaskCallback final : public UncountedSink<ITaskMgrLoadTaskCallback> {
 public:
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITask*) override { return S_OK; }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG) override {
    results.push_back(result);
    return S_OK;
  }
  std::vector<HRESULT> results;
};

// The stored task `id` of `type`, loaded to `level` (0 main, 1 full) into a
// new record after the cache was emptied; the record, which holds the main
// object (CTaskBasic::GetMain).
inline platform::ComPtr<QzTessary::CTaskBasic> LoadStoredTask(QzTessary::CTaskMgr& taskMgr, uint64_t id,
                                                              uint32_t type, ULONG level) {
  taskMgr.GetTaskCache().Clear();
  platform::ComPtr<QzTessary::CTaskBasic> basic;
  EXPECT_EQ(QzTessary::CTaskBasic::Create(basic), S_OK);
  basic->SetTaskId(id);
  basic->SetTypeField(type);
  EXPECT_TRUE(taskMgr.RegisterTask(basic.Get()));
  ITaskBasic* tasks[] = {basic.Get()};
  LoadTaskCallback callback;
  EXPECT_EQ(taskMgr.LoadTaskAsync(tasks, 1, level, &callback, 1), S_OK);
  EXPECT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.results, std::vector<HRESULT>{S_OK});
  return basic;
}

}  // namespace tessary::test
