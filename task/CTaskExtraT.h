/*
 * Turns COM calls on a task's full object into calls on CTaskExtra and reads of its full data
 * record. Setters mostly go to an Impl method of the base, while simple getters share small
 * helpers that check the out pointer or turn a bool into S_OK or S_FALSE. A few calls answer with
 * a fixed result or E_NOTIMPL. References taken through either base land in the one count in
 * CTaskExtra.
 */
#pragma once

// ITaskExtra over CTaskExtra, for the full object of one task type. `I` is the
// type's interface (it derives ITaskExtra), or ITaskExtra itself for the types
// that answer only that one. The object keeps the module loaded while it
// lives.
//
// Answered interface ids: ITaskExtra, the type's interface, whatever
// QueryTypeInterface adds, and the null id (the CTaskExtra itself, no
// reference added: for the kernel's own use).
//
// Not here: the additional flags, which belong to the main object's ITask.
//
// Threads: owning thread only.

#include <utility>

#include "platform/com/ComModule.h"
#include "tessary/Bstr.h"
#include "task/CTaskExtra.h"
#include "task/ITaskExtra.h"

namespace QzTessary {

template <class I>
class CTaskExtraT : public CTaskExtra, public I {
 public:
  // IUnknown.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // This pointer carries no reference: the caller must not Release it, nor use it after its own
    // reference to the object is gone.
    if (iid == IID_NULL) {
      *object = static_cast<CTaskExtra*>(this);
      return S_OK;
    }
    if (iid == IID_IUnknown || iid == IID_ITaskExtra || iid == InterfaceIdOf(std::type_identity<I>())) {
      *object = static_cast<I*>(this);
    } else if (HRESULT typed = QueryTypeInterface(iid, object); typed != E_NOINTERFACE) {
      // A match here already carries its reference, so it returns before the AddRef below;
      // counting twice would keep the object alive for good. Failures other than E_NOINTERFACE
      // also pass through unchanged.
      return typed;
    }
    // Still null when no id matched. An override of QueryTypeInterface that answers E_NOINTERFACE
    // must leave the pointer null, or it would count as a match here.
    if (*object == nullptr) return E_NOINTERFACE;
    CTaskExtra::AddRef();
    return S_OK;
  }
  // The base is named because an unqualified call would find this override and recurse without
  // end.
  ULONG AddRef() override { return CTaskExtra::AddRef(); }
  ULONG Release() override { return CTaskExtra::Release(); }

  // ITaskExtra.
  HRESULT GetTask(ITask** task) override { return GetTaskImpl(task); }
  HRESULT SetProxy(ULONG mask, IProxyInfo* proxy) override { return SetProxyImpl(mask, proxy); }
  HRESULT GetProxy(ULONG mask, IProxyInfo** proxy) override { return GetProxyImpl(mask, proxy); }
  HRESULT SetSpecialType(LONG type) override { return SetSpecialTypeImpl(type); }
  HRESULT GetSpecialType(LONG* type) override { return Out(type, GetFullData().SpecialType); }
  HRESULT IsPlayDispatchSupported() override { return S_OK; }
  HRESULT SetPlayDispatch() override { return E_NOTIMPL; }
  HRESULT IsPlayDispatch() override { return S_FALSE; }
  HRESULT GetFailureErrorCode(ULONG* code) override { return Out(code, GetFullData().FailureErrorCode); }
  HRESULT SetTemporary(BOOL on) override { return SetTemporaryImpl(on); }
  HRESULT IsTemporary() override { return Answer(CTaskExtra::IsTemporary()); }
  HRESULT SetOpenOnComplete(BOOL on) override { return SetRecordFlagImpl(TaskFullData::kOpenOnComplete, on); }
  HRESULT IsOpenOnComplete() override { return RecordFlag(TaskFullData::kOpenOnComplete); }
  HRESULT GetPreviousStatus(ULONG* status) override { return Out(status, CTaskExtra::GetPreviousStatus()); }
  HRESULT GetChannelInfo(ITaskChannelInfo** info) override { return GetChannelInfoImpl(info); }
  HRESULT TrackChannelInfo(BOOL on) override { return TrackChannelInfoImpl(on); }
  HRESULT IsChannelInfoTracked() override { return Answer(IsChannelTracked()); }
  HRESULT Accelerate(const WCHAR* text) override { return AccelerateImpl(text); }
  HRESULT SetVipResourceEnableNecessary(BOOL on) override {
    return SetRecordFlagImpl(TaskFullData::kVipResourceEnableNecessary, on);
  }
  HRESULT IsVipResourceEnableNecessary() override { return RecordFlag(TaskFullData::kVipResourceEnableNecessary); }
  HRESULT SetConsumedVipSize(ULONGLONG size) override { return SetConsumedVipSizeImpl(size); }
  HRESULT GetConsumedVipSize(ULONGLONG* size) override { return Out(size, GetFullData().ConsumedVipSize); }
  HRESULT SetForbidden(BOOL on) override { return SetRecordFlagImpl(TaskFullData::kForbidden, on); }
  HRESULT IsForbidden() override { return RecordFlag(TaskFullData::kForbidden); }
  HRESULT SetSocketConnectInfo(const TaskSocketConnectRecord* record, const BYTE* data, ULONG size) override {
    CTaskExtra::SetSocketConnectInfo(record, data, size);
    return S_OK;
  }
  HRESULT GetSocketConnectInfo(TaskSocketConnectRecord* record, BYTE** data, ULONG* size) override {
    return GetSocketConnectInfoImpl(record, data, size);
  }
  HRESULT ReleaseSocketConnectInfo(BYTE* data) override {
    // The buffer must come from new BYTE[] and be released once; null is accepted, as delete[]
    // ignores it.
    delete[] data;
    return S_OK;
  }
  HRESULT SetCreationRequestType(ULONG type) override { return SetCreationRequestTypeImpl(type); }
  HRESULT GetCreationRequestType(ULONG* type) override { return Out(type, GetFullData().CreationRequestType); }
  HRESULT SetAdditionalFlag(ULONG, BOOL) override { return E_NOTIMPL; }
  HRESULT IsAdditionalFlagOn(ULONG) override { return E_NOTIMPL; }
  // type: Group and Magnet have none.
  HRESULT GetDownloadFileList(BSTR**, ULONG*) override { return E_NOTIMPL; }
  HRESULT FreeDownloadFileList(BSTR* names, ULONG count) override {
    // Frees the strings first, then the array holding them, which must come from new BSTR[]. NULL
    // entries are fine for SysFreeString, and a count of 0 still frees the array; count must not
    // exceed its length.
    if (names == nullptr) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) SysFreeString(names[i]);
    delete[] names;
    return S_OK;
  }
  HRESULT GetCdnSaveModeInfo(ULONG* first, ULONG* second) override {
    // Both pointers are checked before either is written, so a failed call changes no output.
    if (first == nullptr || second == nullptr) return E_INVALIDARG;
    *first = CTaskExtra::GetCdnSaveModeInfo()[0];
    *second = CTaskExtra::GetCdnSaveModeInfo()[1];
    return S_OK;
  }
  HRESULT SetUserData(const GUID* owner, const WCHAR* name, const VARIANT* value) override {
    return SetUserDataImpl(owner, name, value);
  }
  HRESULT GetUserData(const GUID* owner, const WCHAR* name, VARIANT* value) override {
    return GetUserDataImpl(owner, name, value);
  }
  HRESULT ForbidResourceSearchSource(ULONG key, ULONG value) override {
    return ForbidResourceSearchSourceImpl(key, value);
  }
  HRESULT GetLastStatusChangeTime(ULONGLONG* seconds) override {
    // Drops the 24-bit sequence that orders changes within a second: stamp 16777216005 is 1000 *
    // 2^24 + 5 and gives 1000. Two changes in the same second therefore read as equal.
    return Out(seconds, GetFullData().LastStatusChangeTime >> 24);
  }
  // type: Group and Magnet have none.
  HRESULT IsPropertyVerify(ULONG, ULONG) override { return E_NOTIMPL; }
  HRESULT SetProductInfo(const WCHAR* text) override { return SetTextImpl(TaskFullProperty::kProductInfo, text); }
  HRESULT SetOrigin(const WCHAR* text) override { return SetTextImpl(TaskFullProperty::kOrigin, text); }
  HRESULT SetDownloadStrategy(ULONG strategy) override { return SetDownloadStrategyImpl(strategy); }
  HRESULT SetTaskExtInfo(const WCHAR* text, BOOL append) override { return SetTaskExtInfoImpl(text, append); }
  HRESULT SetTaskExtStat(const WCHAR* key, const WCHAR* value, ULONG fileIndex) override {
    return SetTaskExtStatImpl(key, value, fileIndex);
  }
  HRESULT GetFreeDcdnStatus(LONG fileIndex, ULONG* status) override {
    return GetFreeDcdnStatusImpl(fileIndex, status);
  }
  HRESULT SetTaskPriorityLevel(ULONG key, ULONG level) override { return SetTaskPriorityLevelImpl(key, level); }

 protected:
  template <class... Args>
  explicit CTaskExtraT(Args&&... args) : CTaskExtra(std::forward<Args>(args)...) {
    // Runs after CTaskExtra is built, so if that constructor throws, no lock is taken and the
    // destructor that would release it does not run either.
    tessary::platform::ComModule::Instance().Lock();
  }
  ~CTaskExtraT() override { tessary::platform::ComModule::Instance().Unlock(); }

  // Further interfaces of the type (with a reference added), else
  // E_NOINTERFACE.
  virtual HRESULT QueryTypeInterface(REFIID, void**) { return E_NOINTERFACE; }

 private:
  // S_FALSE is a success code too: callers must compare with S_OK, since SUCCEEDED is true for
  // both answers.
  static HRESULT Answer(bool on) { return on ? S_OK : S_FALSE; }
  HRESULT RecordFlag(uint32_t flag) { return Answer((GetFullData().Flags & flag) != 0); }
  template <class Field, class Value>
  static HRESULT Out(Field* out, Value value) {
    if (out == nullptr) return E_INVALIDARG;
    *out = static_cast<Field>(value);
    return S_OK;
  }
};

}  // namespace QzTessary
