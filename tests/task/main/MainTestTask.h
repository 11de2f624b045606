#pragma once

// A main object of the tests' own type over the task template: its engine
// task creation and row creation are scripted, its engine poll counted.

#include "task/CTaskT.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {

class MainTestTask final : public QzTessary::CTaskT<ITask> {
 public:
  static constexpr int32_t kEngineId = 7;

  HRESULT IsContinuable() override { return S_FALSE; }
  void QueryEngineInfo(BOOL force) override {
    ++polls;
    lastPollForce = force;
  }
  HRESULT CreateEngineTask(int32_t&) override {
    if (extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
    engineTaskId_ = kEngineId;
    AddRef();
    extra_->AddRef();
    return createResult;
  }
  BOOL CreateStorageRecord() override {
    ++storageRecords;
    return rowsCreated ? TRUE : FALSE;
  }
  QzTessary::TaskMainData& GetMainData() override { return data; }
  HRESULT GetExtraInterface(ITaskExtra**) override { return E_NOTIMPL; }

  QzTessary::TaskMainData data;
  HRESULT createResult = S_OK;
  bool rowsCreated = true;
  int storageRecords = 0;
  int polls = 0;
  BOOL lastPollForce = FALSE;
};

}  // namespace tessary::test
