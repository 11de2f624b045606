#pragma once

// The batch file operator (IBatchFileAsyncOperator): a list of files that a
// run copies or moves one by one on a thread of its own
// (CBatchFileOperatorCommand, posted through the kernel's command manager).
// The run's notices arrive on the operator's own notify window and reach the
// callback as Changed and ErrorOccured, always before the run's Complete.
//
// After a failed file the run waits for the client's answer: SetControl (or
// Stop) both sets it and releases the run, so no other party can answer for
// this operator. Every wait of a run also ends when the kernel stops it.
//
// Threads: every interface method, the window messages and the callbacks on
// the owning thread (the one that called Create); the friend command's run
// on its worker thread, touching only the fields marked for it.

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "foundation/command/NotifyWindow.h"
#include "platform/com/ComObject.h"
#include "platform/com/MessageMap.h"
#include "platform/thread/Event.h"
#include "platform/thread/OwningThreadChecker.h"
#include "task/fileop/BatchFileItem.h"
#include "tessary/IBatchFileAsyncOperator.h"

namespace QzGlobal {
class CCommandMgr;
}

namespace QzTessary {

class CBatchFileAsyncOperator : public tessary::platform::ObjectRoot,
                                public IBatchFileAsyncOperator,
                                public CMessageMap {
 public:
  using Object = tessary::platform::ComObject<CBatchFileAsyncOperator>;

  static constexpr int kCopy = 0;
  static constexpr int kMove = 1;
  // Control values a client sets.
  static constexpr ULONG kControlStop = 1;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // What ITessary::CreateBatchFileAsyncOperator answers: E_INVALIDARG for a
  // kind other than copy and move, a null out pointer or one that holds an
  // object; E_FAIL without a command manager or when the window cannot be
  // made; E_OUTOFMEMORY. The operator holds `kernel` (may be null), the
  // owner of `commands`, so the manager outlives it.
  static HRESULT Create(int kind, IUnknown* kernel, QzGlobal::CCommandMgr* commands,
                        IBatchFileAsyncOperator** out);

  HRESULT FinalConstruct();

  // Paths are full paths of safe names (platform/file/PathGuard.h); any
  // other gives E_INVALIDARG.
  HRESULT AddFile(const WCHAR* source, const WCHAR* target, ULONGLONG tag) override;
  HRESULT RemoveFile(const WCHAR* source, const WCHAR* target) override;
  // E_FAIL while a run of this operator is going on, or once the command
  // manager has stopped.
  HRESULT DoOperationAsync(IBatchFileAsyncOperatorDoOperationCallback* callback, ULONG cookie) override;
  HRESULT Stop() override;
  HRESULT SetControl(ULONG control) override;
  // A file whose size is not known counts 0.
  HRESULT GetTotalFileSize(ULONGLONG* size) override;
  HRESULT GetCompleteFileSize(ULONGLONG* size) override;
  HRESULT GetFileStatus(const WCHAR* source, const WCHAR* target, ULONGLONG tag, ULONG* status) override;
  HRESULT GetErrorInfo(ULONG* error, BSTR* source, BSTR* target, ULONGLONG* tag) override;

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

 protected:
  CBatchFileAsyncOperator();
  ~CBatchFileAsyncOperator();

 private:
  friend class CBatchFileOperatorCommand;

  // For the command, on the owning thread: the end of its run, delivered
  // (Complete with `result`) or not (the kernel stopped it).
  void CompleteRun(HRESULT result);
  void ForgetRun();
  // Sizes still unknown are read: of the target once done, else of the source.
  void FillInSizes();
  // For the run numbered `run`: a notice to the window; false when it could
  // not be posted.
  bool PostNotice(UINT message, WPARAM run);
  // Sets the control and releases a run waiting for an answer.
  void Answer(ULONG control);

  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Set by Create, then immutable.
  int kind_ = -1;
  tessary::platform::ComPtr<IUnknown> kernel_;
  QzGlobal::CCommandMgr* commands_ = nullptr;  // kept alive by kernel_

  // Owning thread only.
  QzGlobal::CNotifyWindow window_;
  bool started_ = false;  // a first run was asked for: the list is fixed
  bool running_ = false;
  tessary::platform::ComPtr<IBatchFileAsyncOperatorDoOperationCallback> runCallback_;
  ULONG runCookie_ = 0;
  // Changed only while no run is going on (list changes fail once started).
  std::vector<std::unique_ptr<BatchFileItem>> items_;

  // Shared with the run, each read and written whole.
  std::atomic<ULONG> control_{0};
  std::atomic<ULONG> lastError_{0};
  std::atomic<size_t> failedItem_{0};
  std::atomic<bool> awaitingAnswer_{false};
  // Numbers the runs, so that a notice a stopped run left in the queue is
  // never counted against, or told as part of, a later run.
  std::atomic<WPARAM> runSerial_{0};
  std::atomic<int> pendingNotices_{0};
  tessary::platform::Event answered_{tessary::platform::EventReset::kAuto};
  tessary::platform::Event noticesHandled_{tessary::platform::EventReset::kAuto};
};

}  // namespace QzTessary
