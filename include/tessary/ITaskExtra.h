#pragma once

// The client surface of a task's full object: the task's settings and its
// per-task figures, loaded with the task at the full level
// (ITask::GetExtra). Settings a host changes are stored with a committed
// task and fire ITaskEvent::OnExtraPropertyChanged with their
// TaskExtraPropertyCode. Null out pointers give E_INVALIDARG; for interface
// outputs so does an out pointer that does not point to null. Is... methods
// answer S_OK for true and S_FALSE for false. A full object whose main
// object has gone answers E_FAIL where it needs it.
//
// Threads: owning thread only.

#include <cstdint>

#include "tessary/Unknown.h"
#include "tessary/Variant.h"

struct IProxyInfo;
struct ITask;
struct ITaskChannelInfo;

inline constexpr IID IID_ITaskExtra = tessary::platform::MakeGuid("{2D744E1F-E2FA-4CC5-9F05-240953BF967F}");

// The socket-connect record a client hands in. The kernel keeps a copy and
// hands copies out; it reads none of its bytes.
struct TaskSocketConnectRecord {
  BYTE bytes[628];
};
static_assert(sizeof(TaskSocketConnectRecord) == 628);

struct ITaskExtra : IUnknown {
  // The main object; E_FAIL once it has gone.
  virtual HRESULT GetTask(ITask** task) = 0;
  // The task's proxy for the protocols of `mask` (bits 1-1023, one per
  // protocol; E_INVALIDARG outside); null removes it. The proxy is copied.
  // KRN_E_INVALID_STATE, with the proxy kept, when another running task
  // holds the engine-wide proxy with other values.
  virtual HRESULT SetProxy(ULONG mask, IProxyInfo* proxy) = 0;
  // E_FAIL when none is set for `mask`.
  virtual HRESULT GetProxy(ULONG mask, IProxyInfo** proxy) = 0;
  // A host number stored with the task.
  virtual HRESULT SetSpecialType(LONG type) = 0;
  virtual HRESULT GetSpecialType(LONG* type) = 0;
  virtual HRESULT IsPlayDispatchSupported() = 0;
  virtual HRESULT SetPlayDispatch() = 0;
  virtual HRESULT IsPlayDispatch() = 0;
  // Why the task failed (TS_Failed): the engine's or the kernel's failure
  // code (the README's table), 0 while it has not failed.
  virtual HRESULT GetFailureErrorCode(ULONG* code) = 0;
  // A temporary task is never stored. KRN_E_TASK_ALREADY_STORED for a
  // committed task.
  virtual HRESULT SetTemporary(BOOL on) = 0;
  virtual HRESULT IsTemporary() = 0;
  // A host flag stored with the task (open the file when done).
  virtual HRESULT SetOpenOnComplete(BOOL on) = 0;
  virtual HRESULT IsOpenOnComplete() = 0;
  // The status before the current one (an ETaskStatus).
  virtual HRESULT GetPreviousStatus(ULONG* status) = 0;
  // The per-channel figures (ITaskChannelInfo), kept while tracked.
  virtual HRESULT GetChannelInfo(ITaskChannelInfo** info) = 0;
  virtual HRESULT TrackChannelInfo(BOOL on) = 0;
  virtual HRESULT IsChannelInfoTracked() = 0;
  // Passes an acceleration request text to the engine's task.
  virtual HRESULT Accelerate(const WCHAR* text) = 0;
  // VIP settings kept and stored with the task for the engine.
  virtual HRESULT SetVipResourceEnableNecessary(BOOL on) = 0;
  virtual HRESULT IsVipResourceEnableNecessary() = 0;
  virtual HRESULT SetConsumedVipSize(ULONGLONG size) = 0;
  virtual HRESULT GetConsumedVipSize(ULONGLONG* size) = 0;
  // A forbidden task is refused by the engine (failure code 7).
  virtual HRESULT SetForbidden(BOOL on) = 0;
  virtual HRESULT IsForbidden() = 0;
  // An opaque record and bytes the kernel keeps (copied) for the host.
  virtual HRESULT SetSocketConnectInfo(const TaskSocketConnectRecord* record, const BYTE* data, ULONG size) = 0;
  // `record` receives a copy; `*data` a new array that ReleaseSocketConnectInfo frees.
  // S_FALSE when none was set.
  virtual HRESULT GetSocketConnectInfo(TaskSocketConnectRecord* record, BYTE** data, ULONG* size) = 0;
  virtual HRESULT ReleaseSocketConnectInfo(BYTE* data) = 0;
  // A host number stored with the task.
  virtual HRESULT SetCreationRequestType(ULONG type) = 0;
  virtual HRESULT GetCreationRequestType(ULONG* type) = 0;
  // As ITask::SetAdditionalFlag.
  virtual HRESULT SetAdditionalFlag(ULONG index, BOOL on) = 0;
  virtual HRESULT IsAdditionalFlagOn(ULONG index) = 0;
  // The names (no folder) of the files the download keeps on disk, the
  // temporary ones included while unfinished; a new array of new BSTRs that
  // FreeDownloadFileList frees, each string with it.
  virtual HRESULT GetDownloadFileList(BSTR** names, ULONG* count) = 0;
  virtual HRESULT FreeDownloadFileList(BSTR* names, ULONG count) = 0;
  virtual HRESULT GetCdnSaveModeInfo(ULONG* first, ULONG* second) = 0;
  // A host value stored with the task under (`owner`, `name`): an integer
  // (VT_I1 to VT_I8) or a text (VT_BSTR, copied); E_INVALIDARG for other
  // kinds.
  virtual HRESULT SetUserData(const GUID* owner, const WCHAR* name, const VARIANT* value) = 0;
  // VT_I8 or a new VT_BSTR the caller clears (VariantClear); E_FAIL when
  // there is no such value.
  virtual HRESULT GetUserData(const GUID* owner, const WCHAR* name, VARIANT* value) = 0;
  // Given to the engine with the next start; E_FAIL while it runs.
  virtual HRESULT ForbidResourceSearchSource(ULONG key, ULONG value) = 0;
  // Seconds of the last status change.
  virtual HRESULT GetLastStatusChangeTime(ULONGLONG* seconds) = 0;
  // S_OK when the engine has confirmed `property` of the file at `position`.
  virtual HRESULT IsPropertyVerify(ULONG position, ULONG property) = 0;
  // Texts and numbers passed on to the engine's task for its statistics and
  // scheduling; the kernel keeps them as given.
  virtual HRESULT SetProductInfo(const WCHAR* text) = 0;
  virtual HRESULT SetOrigin(const WCHAR* text) = 0;
  virtual HRESULT SetDownloadStrategy(ULONG strategy) = 0;
  virtual HRESULT SetTaskExtInfo(const WCHAR* text, BOOL append) = 0;
  virtual HRESULT SetTaskExtStat(const WCHAR* key, const WCHAR* value, ULONG fileIndex) = 0;
  virtual HRESULT GetFreeDcdnStatus(LONG fileIndex, ULONG* status) = 0;
  virtual HRESULT SetTaskPriorityLevel(ULONG key, ULONG level) = 0;

 protected:
  ~ITaskExtra() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskExtra>) { return IID_ITaskExtra; }

namespace QzTessary {

// The codes of ITaskEvent::OnExtraPropertyChanged: which setting of the
// task's full object changed.
enum TaskExtraPropertyCode : LONG {
  kTaskExtraPropertyProxy = 0,
  kTaskExtraPropertySpecialType = 1,
  kTaskExtraPropertyTemporary = 3,
  kTaskExtraPropertyOpenOnComplete = 4,
  kTaskExtraPropertyVipResourceEnableNecessary = 5,
  kTaskExtraPropertyConsumedVipSize = 6,
  kTaskExtraPropertyForbidden = 7,
  kTaskExtraPropertyCreationRequestType = 8,
};

}  // namespace QzTessary
