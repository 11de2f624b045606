#pragma once

// The client surface of a task's full object (see CTaskExtra). Null out
// pointers give E_INVALIDARG; for interface outputs so does an out pointer
// that does not point to null.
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
  virtual HRESULT GetTask(ITask** task) = 0;
  virtual HRESULT SetProxy(ULONG mask, IProxyInfo* proxy) = 0;
  virtual HRESULT GetProxy(ULONG mask, IProxyInfo** proxy) = 0;
  virtual HRESULT SetSpecialType(LONG type) = 0;
  virtual HRESULT GetSpecialType(LONG* type) = 0;
  virtual HRESULT IsPlayDispatchSupported() = 0;
  virtual HRESULT SetPlayDispatch() = 0;
  virtual HRESULT IsPlayDispatch() = 0;
  virtual HRESULT GetFailureErrorCode(ULONG* code) = 0;
  virtual HRESULT SetTemporary(BOOL on) = 0;
  virtual HRESULT IsTemporary() = 0;
  virtual HRESULT SetOpenOnComplete(BOOL on) = 0;
  virtual HRESULT IsOpenOnComplete() = 0;
  virtual HRESULT GetPreviousStatus(ULONG* status) = 0;
  virtual HRESULT GetChannelInfo(ITaskChannelInfo** info) = 0;
  virtual HRESULT TrackChannelInfo(BOOL on) = 0;
  virtual HRESULT IsChannelInfoTracked() = 0;
  virtual HRESULT Accelerate(const WCHAR* text) = 0;
  virtual HRESULT SetVipResourceEnableNecessary(BOOL on) = 0;
  virtual HRESULT IsVipResourceEnableNecessary() = 0;
  virtual HRESULT SetConsumedVipSize(ULONGLONG size) = 0;
  virtual HRESULT GetConsumedVipSize(ULONGLONG* size) = 0;
  virtual HRESULT SetForbidden(BOOL on) = 0;
  virtual HRESULT IsForbidden() = 0;
  virtual HRESULT SetSocketConnectInfo(const TaskSocketConnectRecord* record, const BYTE* data, ULONG size) = 0;
  // `record` receives a copy; `*data` a new array that ReleaseSocketConnectInfo frees.
  virtual HRESULT GetSocketConnectInfo(TaskSocketConnectRecord* record, BYTE** data, ULONG* size) = 0;
  virtual HRESULT ReleaseSocketConnectInfo(BYTE* data) = 0;
  virtual HRESULT SetCreationRequestType(ULONG type) = 0;
  virtual HRESULT GetCreationRequestType(ULONG* type) = 0;
  virtual HRESULT SetAdditionalFlag(ULONG index, BOOL on) = 0;
  virtual HRESULT IsAdditionalFlagOn(ULONG index) = 0;
  virtual HRESULT GetDownloadFileList(BSTR** names, ULONG* count) = 0;
  virtual HRESULT FreeDownloadFileList(BSTR* names, ULONG count) = 0;
  virtual HRESULT GetCdnSaveModeInfo(ULONG* first, ULONG* second) = 0;
  virtual HRESULT SetUserData(const GUID* owner, const WCHAR* name, const VARIANT* value) = 0;
  virtual HRESULT GetUserData(const GUID* owner, const WCHAR* name, VARIANT* value) = 0;
  virtual HRESULT ForbidResourceSearchSource(ULONG key, ULONG value) = 0;
  virtual HRESULT GetLastStatusChangeTime(ULONGLONG* seconds) = 0;
  virtual HRESULT IsPropertyVerify(ULONG position, ULONG property) = 0;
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
