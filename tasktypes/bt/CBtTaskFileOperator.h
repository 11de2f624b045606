#pragma once

// The file operator of one file of a BitTorrent task: the engine addresses
// the file by its torrent index, downloads it only while it is selected,
// takes its verification data as the file's sub-task index record, and its
// flow totals go to the file's OptionalChannelDataSize column.
//
// Threads: owning thread only.

#include "task/fileop/CTaskFileOperator.h"

namespace QzTessary {

class CBtFile;

class CBtTaskFileOperator : public CTaskFileOperator {
 public:
  using Object = tessary::platform::ComObject<CBtTaskFileOperator>;

  // A new operator of `file` holding one reference for its owner, the
  // file's full object `owner` (whose ITaskExtra is `ownerExtra`).
  static HRESULT Create(CBtFile& file, CTaskExtra& owner, ITaskExtra& ownerExtra,
                        tessary::platform::ComPtr<Object>& made);

 protected:
  CBtTaskFileOperator(CBtFile& file, CTaskExtra& owner, ITaskExtra& ownerExtra)
      : CTaskFileOperator(owner, ownerExtra, CTaskFileOperatorEngine::Queued()), file_(file) {}

  ULONG GetFileIndexValue() override;
  int GetEngineSubFileIndex() override;
  bool IsEngineFileReady() override;
  void ApplyVerifyInfoToEngine(const TaskVerifyInfo& info) override;
  void SaveFlowStatistics(std::span<const uint8_t> blob) override;

 private:
  // The file outlives its operator: it holds the operator's only owner
  // reference and drops it when it goes.
  CBtFile& file_;
};

}  // namespace QzTessary
