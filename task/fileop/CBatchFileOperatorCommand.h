#pragma once

// One run of a batch file operator: a single-thread free command that
// copies or moves the operator's files in list order on its own thread.
//
// Invariants of a run:
//  1. A file counts as done (status 2) only once the file layer reported it
//     copied or moved; a failed attempt leaves no file of its own at the
//     target, and a target that existed before is never replaced or deleted.
//  2. After a failed file the run posts an error notice and waits for the
//     client's answer; a stop (control 1) or the kernel's abort ends the run
//     at the next file boundary or progress step, without a notice.
//  3. The run ends only once every notice it posted was handled (or could
//     not be posted), so each Changed and ErrorOccured comes before Complete;
//     the kernel's abort ends that wait too.
//
// Threads: DoWork on the command's thread; creation, InvokeCallback and
// destruction on the owning thread.

#include "foundation/command/CommandCreatorT.h"
#include "foundation/command/SimpleSingleThreadFreeCommandT.h"
#include "platform/com/ComPtr.h"
#include "task/fileop/BatchFileItem.h"
#include "tessary/IBatchFileAsyncOperator.h"

namespace QzTessary {

class CBatchFileAsyncOperator;

inline constexpr GUID BATCH_FILE_OPERATOR_COMMAND_GUID =
    tessary::platform::MakeGuid("{778EB6AD-6DB9-458D-A255-CD38C1BAC93E}");

class CBatchFileOperatorCommand final
    : public QzGlobal::CSimpleSingleThreadFreeCommandNoCallbackT<BATCH_FILE_OPERATOR_COMMAND_GUID>,
      public QzGlobal::CCommandCreatorT<CBatchFileOperatorCommand> {
 public:
  explicit CBatchFileOperatorCommand(CBatchFileAsyncOperator* op);
  ~CBatchFileOperatorCommand() override;

  // S_OK, or GEN_E_OPERATION_STOPPED when a stop or the kernel ended it.
  HRESULT DoWork() override;
  void InvokeCallback(HRESULT result) override;

 private:
  bool StopRequested() const;
  // One attempt at the item; 0 or the failure's Win32 number.
  DWORD Transfer(BatchFileItem& item);
  // Posts the error notice and waits for the answer: the control value, or
  // stop when no answer can come.
  ULONG AwaitAnswer();
  void WaitForNotices();
  bool PostNotice(UINT message);

  // Immutable after construction; the counted reference keeps the operator
  // alive for the run.
  const tessary::platform::ComPtr<IBatchFileAsyncOperator> held_;
  CBatchFileAsyncOperator* const op_;
  const WPARAM run_;  // the operator's number for this run
  // Owning thread only.
  bool delivered_ = false;
};

}  // namespace QzTessary
