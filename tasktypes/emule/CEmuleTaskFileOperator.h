#pragma once

// The file operator of an Emule task: one file, the whole engine task. Its
// verification data go to the engine as the Emule index record (the ed2k
// part hashes and the AICH root with them), and its flow totals to the
// task's OptionalChannelDataSize column.
//
// Threads: owning thread only.

#include "task/fileop/CWholeTaskFileOperator.h"

namespace QzTessary {

class CEmuleTaskFileOperator : public CWholeTaskFileOperator {
 public:
  using Object = tessary::platform::ComObject<CEmuleTaskFileOperator>;

  // A new operator holding one reference for `owner`, which keeps it for
  // its own life; `ownerExtra` is the owner's ITaskExtra.
  static HRESULT Create(CTaskExtra& owner, ITaskExtra& ownerExtra, tessary::platform::ComPtr<Object>& made);

 protected:
  CEmuleTaskFileOperator(CTaskExtra& owner, ITaskExtra& ownerExtra)
      : CWholeTaskFileOperator(owner, ownerExtra, CTaskFileOperatorEngine::Queued()) {}

  void ApplyVerifyInfoToEngine(const TaskVerifyInfo& info) override;
  void SaveFlowStatistics(std::span<const uint8_t> blob) override;
};

}  // namespace QzTessary
