/*
 * Keeps a list of files to copy or move, hands it to a command that works it on another thread,
 * and relays that run's notices to the client's callback. A run starts in DoOperationAsync,
 * reports through PostNotice and ProcessWindowMessage, and ends in CompleteRun or ForgetRun. The
 * run number carried by each notice and the count of notices not yet handled tie the two threads
 * together. AddFile and RemoveFile work only until the first DoOperationAsync call, so item
 * indexes stay valid from then on.
 */
#include "task/fileop/CBatchFileAsyncOperator.h"

#include <string_view>

#include "foundation/command/CommandMgr.h"
#include "platform/file/FileSystem.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/message/MessageWindow.h"
#include "task/fileop/BatchFileNotices.h"
#include "task/fileop/CBatchFileOperatorCommand.h"
#include "tessary/Bstr.h"

namespace QzTessary {

using tessary::platform::InterfaceEntry;

namespace {

bool IsGivenPath(const WCHAR* path) {
  return path != nullptr && tessary::platform::IsSafeAbsolutePath(path);
}

// A null or empty text matches any.
bool Matches(const WCHAR* wanted, const std::u16string& text) {
  return wanted == nullptr || *wanted == 0 || text == wanted;
}

}  // namespace

std::span<const InterfaceEntry> CBatchFileAsyncOperator::InterfaceMap() {
  static constexpr InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CBatchFileAsyncOperator, IBatchFileAsyncOperator>(),
  };
  return kMap;
}

CBatchFileAsyncOperator::CBatchFileAsyncOperator() : window_(this) {}

// The window goes first, while the members its messages would reach still exist.
CBatchFileAsyncOperator::~CBatchFileAsyncOperator() { window_.Destroy(); }

HRESULT CBatchFileAsyncOperator::Create(int kind, IUnknown* kernel, QzGlobal::CCommandMgr* commands,
                                        IBatchFileAsyncOperator** out) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  if (kind != kCopy && kind != kMove) return E_INVALIDARG;
  if (commands == nullptr) return E_FAIL;
  tessary::platform::ComPtr<Object> made;
  HRESULT result = Object::Create(made);
  // Running out of memory keeps its own code; every other failure is folded into E_FAIL.
  if (FAILED(result)) return result == E_OUTOFMEMORY ? result : E_FAIL;
  // These are set only after construction has succeeded, so FinalConstruct can't rely on them.
  made->kind_ = kind;
  made->kernel_ = kernel;
  made->commands_ = commands;
  *out = static_cast<IBatchFileAsyncOperator*>(made.Detach());
  return S_OK;
}

HRESULT CBatchFileAsyncOperator::FinalConstruct() {
  // An id of 0 would equal WM_NULL, which ProcessWindowMessage would then take for a notice, so
  // the operator isn't made without both ids.
  if (BatchFileNotices::ProgressMessage() == 0 || BatchFileNotices::ErrorMessage() == 0) return E_FAIL;
  return window_.Create() ? S_OK : E_FAIL;
}

HRESULT CBatchFileAsyncOperator::AddFile(const WCHAR* source, const WCHAR* target, ULONGLONG tag) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsGivenPath(source) || !IsGivenPath(target)) return E_INVALIDARG;
  if (started_) return E_FAIL;
  // The target identifies an entry. Adding a known target again updates it in place and answers
  // S_FALSE; size and progress are reset only if the source differs, so a new tag alone keeps
  // them.
  for (auto& item : items_) {
    if (item->target != target) continue;
    item->tag = tag;
    if (item->source != source) {
      item->source = source;
      item->Reset();
    }
    return S_FALSE;
  }
  items_.push_back(std::make_unique<BatchFileItem>(source, target, tag));
  return S_OK;
}

HRESULT CBatchFileAsyncOperator::RemoveFile(const WCHAR* source, const WCHAR* target) {
  owner_.DCheckCalledOnOwningThread();
  if (source == nullptr || target == nullptr) return E_INVALIDARG;
  if (started_) return E_FAIL;
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if ((*it)->target == target && (*it)->source == source) {
      // Erasing invalidates the iterator, so the loop must end here; with unique targets there is
      // no second match to look for.
      items_.erase(it);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT CBatchFileAsyncOperator::DoOperationAsync(IBatchFileAsyncOperatorDoOperationCallback* callback,
                                                  ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  started_ = true;
  if (items_.empty()) return S_FALSE;
  // Two runs over one list would work the same files at once.
  if (running_) return E_FAIL;
  // A stopped manager would start the run with nowhere to deliver its end.
  tessary::platform::Event* stopping = commands_->GetStopEvent();
  // A wait of 0 only polls the event and never blocks the owning thread.
  if (stopping == nullptr || stopping->Wait(0) == WAIT_OBJECT_0) return E_FAIL;
  // The new number makes notices still queued from an earlier run stale, which is why the count
  // can restart at 0 and the event be cleared.
  ++runSerial_;
  pendingNotices_ = 0;
  noticesHandled_.Reset();
  std::unique_ptr<CBatchFileOperatorCommand> command = CBatchFileOperatorCommand::Create(this);
  if (command == nullptr) return E_OUTOFMEMORY;
  runCallback_ = nullptr;
  // A callback that lacks the interface leaves the run without one.
  if (callback != nullptr) callback->QueryInterface(IID_IBatchFileAsyncOperatorDoOperationCallback, runCallback_.OutVoid());
  // The run's state is complete before the command is handed over, because its notices and its end
  // read it. If the hand-over fails, ForgetRun takes it back.
  runCookie_ = cookie;
  running_ = true;
  HRESULT result = commands_->ExecuteCommand(std::move(command));
  if (FAILED(result)) {
    ForgetRun();
    return result;
  }
  return S_OK;
}

HRESULT CBatchFileAsyncOperator::Stop() {
  owner_.DCheckCalledOnOwningThread();
  // Leaves the answer and returns without waiting for the run to end; the result is S_OK even when
  // no run is going on.
  Answer(kControlStop);
  return S_OK;
}

HRESULT CBatchFileAsyncOperator::SetControl(ULONG control) {
  owner_.DCheckCalledOnOwningThread();
  Answer(control);
  return S_OK;
}

HRESULT CBatchFileAsyncOperator::GetTotalFileSize(ULONGLONG* size) {
  owner_.DCheckCalledOnOwningThread();
  if (size == nullptr) return E_INVALIDARG;
  FillInSizes();
  ULONGLONG total = 0;
  for (const auto& item : items_) {
    const ULONGLONG known = item->size;
    // kUnknown is the largest value, so adding it would wrap: 100 plus an unknown size would give
    // 99 instead of 100.
    if (known != BatchFileItem::kUnknown) total += known;
  }
  *size = total;
  return S_OK;
}

HRESULT CBatchFileAsyncOperator::GetCompleteFileSize(ULONGLONG* size) {
  owner_.DCheckCalledOnOwningThread();
  if (size == nullptr) return E_INVALIDARG;
  ULONGLONG total = 0;
  // Each counter is read whole, but a worker may advance between reads, so during a run the sum is
  // not a snapshot of one moment.
  for (const auto& item : items_) total += item->transferred;
  *size = total;
  return S_OK;
}

// Folds the status of all matching items into one: equal statuses are given as they are, mixed
// ones as in progress. One pending (0) and one done (2) give 1. A tag of kUnknown matches any tag;
// with no match the status is done and the result E_FAIL.
HRESULT CBatchFileAsyncOperator::GetFileStatus(const WCHAR* source, const WCHAR* target, ULONGLONG tag,
                                               ULONG* status) {
  owner_.DCheckCalledOnOwningThread();
  if (status == nullptr) return E_INVALIDARG;
  constexpr ULONG kNone = ~ULONG{0};
  ULONG found = kNone;
  for (const auto& item : items_) {
    if (!Matches(source, item->source) || !Matches(target, item->target)) continue;
    if (tag != BatchFileItem::kUnknown && tag != item->tag) continue;
    const ULONG itemStatus = item->status;
    if (found == kNone) {
      found = itemStatus;
    } else if (itemStatus != found) {
      found = BatchFileItem::kInProgress;
    }
  }
  if (found == kNone) {
    *status = BatchFileItem::kDone;
    return E_FAIL;
  }
  *status = found;
  return S_OK;
}

HRESULT CBatchFileAsyncOperator::GetErrorInfo(ULONG* error, BSTR* source, BSTR* target, ULONGLONG* tag) {
  owner_.DCheckCalledOnOwningThread();
  if (error == nullptr || source == nullptr || target == nullptr || tag == nullptr) return E_INVALIDARG;
  if (*source != nullptr || *target != nullptr) return E_INVALIDARG;
  *error = lastError_;
  // Without an error the strings and the tag are left untouched. Otherwise the caller owns both
  // strings and frees them with SysFreeString.
  if (*error == 0) return S_OK;
  const BatchFileItem& item = *items_[failedItem_];
  *source = SysAllocStringLen(item.source.data(), static_cast<UINT>(item.source.size()));
  *target = SysAllocStringLen(item.target.data(), static_cast<UINT>(item.target.size()));
  *tag = item.tag;
  return S_OK;
}

BOOL CBatchFileAsyncOperator::ProcessWindowMessage(HWND, UINT message, WPARAM run, LPARAM, LRESULT& result,
                                                   DWORD mapId) {
  owner_.DCheckCalledOnOwningThread();
  if (mapId != 0) return FALSE;
  const bool progress = message == BatchFileNotices::ProgressMessage();
  if (!progress && message != BatchFileNotices::ErrorMessage()) return FALSE;
  result = 0;
  // If run 1 left two notices and run 2 has set the count to 0, counting them would take it to -2,
  // so they are swallowed before the count is touched.
  if (run != runSerial_) return TRUE;  // left by a run that was stopped
  // Held across the call: the callback may give up its operator.
  tessary::platform::ComPtr<IBatchFileAsyncOperator> self(this);
  if (tessary::platform::ComPtr<IBatchFileAsyncOperatorDoOperationCallback> callback = runCallback_) {
    if (progress) {
      callback->Changed(this, runCookie_);
    } else {
      callback->ErrorOccured(this, runCookie_);
    }
  }
  // Counted only after the callback has returned, so a count of 0 means that the client has
  // finished with every notice posted so far. That can happen several times in one run.
  if (--pendingNotices_ == 0) noticesHandled_.Set();
  return TRUE;
}

void CBatchFileAsyncOperator::CompleteRun(HRESULT result) {
  owner_.DCheckCalledOnOwningThread();
  tessary::platform::ComPtr<IBatchFileAsyncOperatorDoOperationCallback> callback = runCallback_;
  const ULONG cookie = runCookie_;
  // Callback and cookie are copied first because this clears them. It comes before Complete so
  // that the client can start the next run from inside that call.
  ForgetRun();
  if (callback) callback->Complete(this, result, cookie);
}

// The run number stays as it is, so notices still queued are counted as handled but reach no
// callback.
void CBatchFileAsyncOperator::ForgetRun() {
  owner_.DCheckCalledOnOwningThread();
  running_ = false;
  runCallback_ = nullptr;
  runCookie_ = 0;
}

void CBatchFileAsyncOperator::FillInSizes() {
  for (auto& item : items_) {
    if (item->size != BatchFileItem::kUnknown) continue;
    // A finished move has taken the source away, so a done file is measured at its target. A
    // failed read leaves the size unknown, and the next call tries again.
    const std::u16string& path = item->status == BatchFileItem::kDone ? item->target : item->source;
    ULONGLONG size = 0;
    if (tessary::platform::ReadFileSize(path, size) == ERROR_SUCCESS) item->size = size;
  }
}

bool CBatchFileAsyncOperator::PostNotice(UINT message, WPARAM run) {
  // Counted before posting: the owning thread could otherwise handle the message first and take
  // the count below 0.
  ++pendingNotices_;
  if (PostMessage(window_.GetHandle(), message, run, 0)) return true;
  // Never handled: the end of the run must not wait for it.
  if (--pendingNotices_ == 0) noticesHandled_.Set();
  tessary::platform::LogCause("a batch file notice could not be posted");
  return false;
}

void CBatchFileAsyncOperator::Answer(ULONG control) {
  // The control is stored before the event is set, so the released run finds the new value. The
  // exchange lets one answer per wait set the event; a second one would leave it signalled and end
  // a later wait early.
  control_ = control;
  if (awaitingAnswer_.exchange(false)) answered_.Set();
}

}  // namespace QzTessary
