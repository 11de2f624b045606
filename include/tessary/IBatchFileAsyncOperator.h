#pragma once

// The batch file operator that ITessary::CreateBatchFileAsyncOperator hands
// out: a list of files copied (kind 0) or moved (kind 1) on a worker thread,
// with progress, per-file errors and the end of a run reported to the
// callback on the thread that initialised the kernel. Declaration order is
// slot order (0-2 are IUnknown); every method is called on that thread.
//
// After ErrorOccured the run waits for the client's answer, which SetControl
// gives (0 or 3 skip the file, 1 stops, any other value tries it again) and
// Stop gives as 1; the call itself releases the waiting run.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IBatchFileAsyncOperator;

inline constexpr IID IID_IBatchFileAsyncOperator =
    tessary::platform::MakeGuid("{639ABC86-5733-4C4F-8019-016FF2295DCE}");
inline constexpr IID IID_IBatchFileAsyncOperatorDoOperationCallback =
    tessary::platform::MakeGuid("{7659CDFB-9552-4248-AAD7-2065CD875963}");

struct IBatchFileAsyncOperatorDoOperationCallback : IUnknown {
  // Sizes or statuses changed.
  virtual HRESULT Changed(IBatchFileAsyncOperator* source, ULONG cookie) = 0;
  // The run ended: S_OK (every file done or skipped) or GEN_E_OPERATION_STOPPED.
  virtual HRESULT Complete(IBatchFileAsyncOperator* source, HRESULT result, ULONG cookie) = 0;
  // A file failed; GetErrorInfo tells which, and the run waits for SetControl or Stop.
  virtual HRESULT ErrorOccured(IBatchFileAsyncOperator* source, ULONG cookie) = 0;

 protected:
  ~IBatchFileAsyncOperatorDoOperationCallback() = default;
};

// The paths passed in are copied; GetErrorInfo hands out new BSTRs.
struct IBatchFileAsyncOperator : IUnknown {
  // The list: a file, where it goes, and a host tag.
  virtual HRESULT AddFile(const WCHAR* source, const WCHAR* target, ULONGLONG tag) = 0;
  virtual HRESULT RemoveFile(const WCHAR* source, const WCHAR* target) = 0;
  // Runs the list on the worker; the callback hears the progress.
  virtual HRESULT DoOperationAsync(IBatchFileAsyncOperatorDoOperationCallback* callback, ULONG cookie) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT SetControl(ULONG control) = 0;
  // Bytes of the whole list, and bytes done.
  virtual HRESULT GetTotalFileSize(ULONGLONG* size) = 0;
  virtual HRESULT GetCompleteFileSize(ULONGLONG* size) = 0;
  virtual HRESULT GetFileStatus(const WCHAR* source, const WCHAR* target, ULONGLONG tag, ULONG* status) = 0;
  virtual HRESULT GetErrorInfo(ULONG* error, BSTR* source, BSTR* target, ULONGLONG* tag) = 0;

 protected:
  ~IBatchFileAsyncOperator() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBatchFileAsyncOperator>) { return IID_IBatchFileAsyncOperator; }
constexpr IID InterfaceIdOf(std::type_identity<IBatchFileAsyncOperatorDoOperationCallback>) {
  return IID_IBatchFileAsyncOperatorDoOperationCallback;
}
