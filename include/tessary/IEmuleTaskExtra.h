#pragma once

// The client surface of an Emule task's full object: ITaskExtra followed by
// what an ed2k download adds. Declaration order is slot order; Is... methods
// answer S_OK for true and S_FALSE for false; BSTR outputs must point to
// null on entry.
//
// Threads: owning thread only; the callback is called there too.

#include "tessary/ITaskExtra.h"
#include "tessary/Bstr.h"

struct ITaskFileOperator;
struct IEmuleTaskExtra;

inline constexpr IID IID_IEmuleTaskExtra = tessary::platform::MakeGuid("{784D88BA-4FEF-4A8C-9493-BAF716D4621B}");
inline constexpr IID IID_IEmuleTaskExtraRequestIsPartHashValidCallback =
    tessary::platform::MakeGuid("{87709791-7BD3-4CF1-B7CA-388CE501FB30}");

struct IEmuleTaskExtraRequestIsPartHashValidCallback : IUnknown {
  virtual HRESULT Complete(IEmuleTaskExtra* extra, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IEmuleTaskExtraRequestIsPartHashValidCallback() = default;
};

struct IEmuleTaskExtra : ITaskExtra {
  // Null gives E_INVALIDARG.
  virtual HRESULT SetStatisticsReferenceUrl(BSTR url) = 0;
  virtual HRESULT GetStatisticsReferenceUrl(BSTR* url) = 0;
  virtual HRESULT GetFileOperator(ITaskFileOperator** fileOperator) = 0;
  // No part hashes are examined: the callback (optional) hears E_FAIL once
  // the engine calls queued before are done. KRN_E_TASK_NOT_RUNNING, and no
  // call back, without an engine task.
  virtual HRESULT RequestIsPartHashValidAsync(IEmuleTaskExtraRequestIsPartHashValidCallback* callback,
                                              ULONG cookie) = 0;
  virtual HRESULT IsPartHashValid() = 0;

 protected:
  ~IEmuleTaskExtra() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskExtra>) { return IID_IEmuleTaskExtra; }
constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskExtraRequestIsPartHashValidCallback>) {
  return IID_IEmuleTaskExtraRequestIsPartHashValidCallback;
}

// The property id of IEmuleTaskEvent::OnExtraPropertyChanged.
inline constexpr ULONG kEmulePropertyStatisticsReferenceUrl = 0;
