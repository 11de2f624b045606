#pragma once

// The live view of a running task: this run's and the total sizes, speeds,
// periods, whether the file exists, the last DCDN query's answer. Null out
// pointers give E_INVALIDARG. Declaration order is slot order (0-2 are
// IUnknown).
//
// Threads: owning thread only.

#include "tessary/Unknown.h"

struct ITask;

inline constexpr IID IID_ITaskStatusDetail = tessary::platform::MakeGuid("{4C740EBF-4642-4192-8A92-D7A18AA59151}");

struct ITaskStatusDetail : IUnknown {
  // Also E_INVALIDARG for a *task that is not null; KRN_E_TASK_NOT_LOADED
  // once the main object has let the detail go.
  virtual HRESULT GetTask(ITask** task) = 0;
  virtual HRESULT GetReceiveSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetSendSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetTotalReceiveValidSize(ULONGLONG* bytes) = 0;
  // Never less than the valid size.
  virtual HRESULT GetTotalReceiveSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetTotalSendSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetUploadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetResourceSize(ULONGLONG* bytes) = 0;
  virtual HRESULT IsFileCreated() = 0;
  virtual HRESULT GetDownloadingPeriod(ULONGLONG* seconds) = 0;
  virtual HRESULT GetRemainderPeriod(ULONGLONG* seconds) = 0;
  virtual HRESULT GetDCDNQueryResult(ULONG* result) = 0;

 protected:
  ~ITaskStatusDetail() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskStatusDetail>) { return IID_ITaskStatusDetail; }
