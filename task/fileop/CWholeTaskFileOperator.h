#pragma once

// The file operator of a single-file task (P2sp, Emule): its one file is
// the whole engine task, which downloads it from the start.
//
// Threads: owning thread only.

#include "task/fileop/CTaskFileOperator.h"

namespace QzTessary {

class CWholeTaskFileOperator : public CTaskFileOperator {
 protected:
  using CTaskFileOperator::CTaskFileOperator;

  ULONG GetFileIndexValue() override { return 0; }
  int GetEngineSubFileIndex() override { return kEngineWholeTask; }
  bool IsEngineFileReady() override { return true; }
};

// The shared head of the engine's index records, from `info`; the block
// hashes are left to the caller, whose buffer must outlive the call.
void FillIndexRecordHead(const TaskVerifyInfo& info, QZBTSubTaskIndexInfo& head);

}  // namespace QzTessary
