#pragma once

// The file operator of a P2sp task: one file, the whole engine task. Its
// verification data go to the engine as the P2sp index record, and its flow
// totals to the task's OptionalChannelDataSize column.
//
// Threads: owning thread only.

#include "task/fileop/CWholeTaskFileOperator.h"

namespace QzTessary {

class CP2spTaskFileOperator : public CWholeTaskFileOperator {
 public:
  using Object = tessary::platform::ComObject<CP2spTaskFileOperator>;

  // A new operator holding one reference for `owner`, which keeps it for
  // its own life; `ownerExtra` is the owner's ITaskExtra.
  static HRESULT Create(CTaskExtra& owner, ITaskExtra& ownerExtra, CTaskFileOperatorEngine& engine,
                        tessary::platform::ComPtr<Object>& made);

 protected:
  CP2spTaskFileOperator(CTaskExtra& owner, ITaskExtra& ownerExtra, CTaskFileOperatorEngine& engine)
      : CWholeTaskFileOperator(owner, ownerExtra, engine) {}

  void ApplyVerifyInfoToEngine(const TaskVerifyInfo& info) override;
  void SaveFlowStatistics(std::span<const uint8_t> blob) override;
};

}  // namespace QzTessary
