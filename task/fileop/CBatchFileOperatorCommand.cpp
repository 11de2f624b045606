/*
 * Works through the operator's items one after another, trying each until it is transferred,
 * skipped or the run is stopped. The command keeps little state of its own: it writes item
 * progress, lastError_ and failedItem_ into the operator and posts a notice tagged with run_.
 * After a failure AwaitAnswer blocks until the answer is in control_. Both ways out of the loop
 * pass through WaitForNotices before DoWork returns its result.
 */
#include "task/fileop/CBatchFileOperatorCommand.h"

#include <array>

#include "foundation/util/PathText.h"
#include "platform/file/FileSystem.h"
#include "platform/file/FileTransfer.h"
#include "task/fileop/BatchFileNotices.h"
#include "task/fileop/CBatchFileAsyncOperator.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {
constexpr ULONG kControlSkip = 0;
constexpr ULONG kControlSkipToo = 3;
}  // namespace

CBatchFileOperatorCommand::CBatchFileOperatorCommand(CBatchFileAsyncOperator* op)
    : held_(op), op_(op), run_(op->runSerial_) {}

// held_ is released only after this body, so op_ is still valid here even when the run holds the
// last reference.
CBatchFileOperatorCommand::~CBatchFileOperatorCommand() {
  // A run the kernel stopped is never delivered; the operator may run again.
  if (!delivered_) op_->ForgetRun();
}

HRESULT CBatchFileOperatorCommand::DoWork() {
  op_->FillInSizes();
  HRESULT result = S_OK;
  auto& items = op_->items_;
  // The index moves only on success or a skip; any other answer but stop tries the same item
  // again. After a failure at index 1, a skip goes on to 2, while a retry runs 1 once more.
  for (size_t index = 0; index < items.size();) {
    if (StopRequested()) {
      result = GEN_E_OPERATION_STOPPED;
      break;
    }
    BatchFileItem& item = *items[index];
    op_->lastError_ = 0;
    op_->failedItem_ = index;
    tessary::platform::CreateFolders(tessary::GetDirectoryPart(item.target));
    const DWORD error = Transfer(item);
    if (error == ERROR_SUCCESS) {
      ULONGLONG size = item.size;
      // The size is read from the target because a move has taken the source away.
      if (size == BatchFileItem::kUnknown && tessary::platform::ReadFileSize(item.target, size) == ERROR_SUCCESS) {
        item.size = size;
      }
      // If the last progress step already reported the full size, no second notice is posted for
      // it.
      const bool changed = item.transferred != size;
      item.transferred = size;
      item.status = BatchFileItem::kDone;
      if (changed) PostNotice(BatchFileNotices::ProgressMessage());
      ++index;
      continue;
    }
    op_->lastError_ = error;
    op_->failedItem_ = index;
    // A stop seen by the progress callback also ends the transfer with an error; testing for it
    // first keeps that from being posted as a file failure.
    const ULONG control = StopRequested() ? CBatchFileAsyncOperator::kControlStop : AwaitAnswer();
    if (control == CBatchFileAsyncOperator::kControlStop) {
      // Nothing to delete: the file layer took back what the attempt made.
      result = GEN_E_OPERATION_STOPPED;
      break;
    }
    if (control == kControlSkip || control == kControlSkipToo) ++index;
  }
  WaitForNotices();
  return result;
}

void CBatchFileOperatorCommand::InvokeCallback(HRESULT result) {
  delivered_ = true;
  op_->CompleteRun(result);
}

bool CBatchFileOperatorCommand::StopRequested() const {
  if (op_->control_ == CBatchFileAsyncOperator::kControlStop) return true;
  tessary::platform::Event* abort = GetAbortEvent();
  // The abort event is manual-reset: looking at it leaves it set.
  return abort != nullptr && abort->Wait(0) == WAIT_OBJECT_0;
}

DWORD CBatchFileOperatorCommand::Transfer(BatchFileItem& item) {
  auto progress = [this, &item](ULONGLONG done, ULONGLONG) {
    if (StopRequested()) return false;
    item.status = BatchFileItem::kInProgress;
    if (done == item.transferred) return true;
    item.transferred = done;
    PostNotice(BatchFileNotices::ProgressMessage());
    return true;
  };
  return op_->kind_ == CBatchFileAsyncOperator::kMove
             ? tessary::platform::MoveFileWithProgress(item.source, item.target, progress)
             : tessary::platform::CopyFileWithProgress(item.source, item.target, progress);
}

ULONG CBatchFileOperatorCommand::AwaitAnswer() {
  // The reset must precede the post, or an answer arriving at once would be wiped and the wait
  // would not end.
  op_->answered_.Reset();
  op_->awaitingAnswer_ = true;
  if (!PostNotice(BatchFileNotices::ErrorMessage())) {
    op_->awaitingAnswer_ = false;
    return CBatchFileAsyncOperator::kControlStop;
  }
  std::array<tessary::platform::WaitableObject*, 2> waits = {&op_->answered_, GetAbortEvent()};
  // Index 0 is the answer; the abort event at index 1 or a failed wait counts as a stop.
  if (tessary::platform::WaitForAny(waits, INFINITE) != WAIT_OBJECT_0) {
    op_->awaitingAnswer_ = false;
    return CBatchFileAsyncOperator::kControlStop;
  }
  return op_->control_;
}

bool CBatchFileOperatorCommand::PostNotice(UINT message) { return op_->PostNotice(message, run_); }

void CBatchFileOperatorCommand::WaitForNotices() {
  std::array<tessary::platform::WaitableObject*, 2> waits = {&op_->noticesHandled_, GetAbortEvent()};
  // The count decides, not the event: each wake-up checks it again.
  while (op_->pendingNotices_ != 0) {
    if (tessary::platform::WaitForAny(waits, INFINITE) != WAIT_OBJECT_0) return;
  }
}

}  // namespace QzTessary
