/*
 * Gives one CTask object several COM interfaces. A call comes in through one of the interface
 * pointers and goes on to a CTask method or reads the main data; getters for texts and times share
 * two private helpers. The count in CTask serves every interface, so a Release through one pointer
 * balances an AddRef through another. Text reads and GetBasic need basic_, and GetExtra needs
 * extra_; without them the call fails with its own code.
 */
#pragma once

// The COM surface of a main object over its type interface I (which begins
// with the ITask methods): IUnknown, ITask and the numbered interfaces ITask3
// and ITask5 to ITask9, each forwarding to CTask. The type's class derives
// from CTaskT<I> and gives IsContinuable (and its status detail through
// CTask::CreateStatusDetail); a type with
// interfaces of its own answers them in its QueryInterface before calling
// this one. The null interface id yields the implementation object (the
// CTask) without a reference, for the kernel's own use.
//
// Threads: owning thread only.

#include "platform/com/Bstr.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/ITask.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

template <class I>
class CTaskT : public CTask, public I, public ITask3, public ITask5, public ITask6, public ITask7, public ITask8,
               public ITask9 {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_NULL) {
      *object = static_cast<CTask*>(this);
      return S_OK;
    }
    if (iid == InterfaceIdOf(std::type_identity<I>{}) || iid == IID_ITask || iid == IID_IUnknown) {
      *object = static_cast<I*>(this);
    } else if (iid == IID_ITask3) {
      *object = static_cast<ITask3*>(this);
    } else if (iid == IID_ITask5) {
      *object = static_cast<ITask5*>(this);
    } else if (iid == IID_ITask6) {
      *object = static_cast<ITask6*>(this);
    } else if (iid == IID_ITask7) {
      *object = static_cast<ITask7*>(this);
    } else if (iid == IID_ITask8) {
      *object = static_cast<ITask8*>(this);
    } else if (iid == IID_ITask9) {
      *object = static_cast<ITask9*>(this);
    } else {
      return E_NOINTERFACE;
    }
    CTask::AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return CTask::AddRef(); }
  ULONG Release() override { return CTask::Release(); }

  HRESULT GetTaskInterface(ITask** task) override {
    // Unlike GetBasic, this accepts a non-null *task and overwrites it, so the caller must already
    // have released what it held.
    if (task == nullptr) return E_INVALIDARG;
    *task = static_cast<I*>(this);
    CTask::AddRef();
    return S_OK;
  }

  // ITask.
  HRESULT GetBasic(ITaskBasic** basic) override {
    // The caller must set its pointer to null first: a non-null value is refused rather than
    // overwritten, which could lose a reference it still holds.
    if (basic == nullptr || *basic != nullptr) return E_INVALIDARG;
    if (basic_ == nullptr) return KRN_E_OBJECT_DETACHED;
    return basic_->QueryInterface(IID_ITaskBasic, reinterpret_cast<void**>(basic));
  }
  HRESULT GetExtra(ITaskExtra** extra) override {
    if (extra == nullptr || *extra != nullptr) return E_INVALIDARG;
    if (extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
    return GetExtraInterface(extra);
  }
  HRESULT GetStatusDetail(ITaskStatusDetail** detail) override { return GetStatusDetailInterface(detail); }
  HRESULT Commit() override { return CommitTask(); }
  HRESULT IsCommited() override { return IsCommitted() ? S_OK : S_FALSE; }
  HRESULT GetSavePath(BSTR* path) override { return GetText(path, GetMainData().SavePath, false); }
  HRESULT SetSavePath(const WCHAR* path) override { return SetSavePathProperty(path); }
  HRESULT Rename(const WCHAR* name) override { return RenameProperty(name); }
  HRESULT GetName(BSTR* name) override { return GetText(name, GetMainData().Name, true); }
  HRESULT SetDescription(const WCHAR* text) override { return SetDescriptionProperty(text); }
  HRESULT GetDescription(BSTR* text) override { return GetText(text, GetMainData().Description, false); }
  HRESULT SetCacheLockLevel(ULONG level) override {
    return AssignIfChanged(GetMainData().CacheLockLevel, static_cast<uint32_t>(level)) ? S_OK : S_FALSE;
  }
  HRESULT GetCacheLockLevel(ULONG* level) override {
    if (level == nullptr) return E_INVALIDARG;
    *level = GetMainData().CacheLockLevel;
    return S_OK;
  }
  HRESULT GetCreationTime(ULONGLONG* seconds) override { return GetSeconds(seconds, GetMainData().CreationTime); }
  HRESULT GetCompletionTime(ULONGLONG* seconds) override {
    return GetSeconds(seconds, GetMainData().CompletionTime);
  }
  HRESULT GetRemovingToRecycleTime(ULONGLONG* seconds) override {
    return GetSeconds(seconds, GetMainData().RemovingToRecycleTime);
  }
  HRESULT SetAdditionalFlag(ULONG index, BOOL on) override { return SetAdditionalFlagProperty(index, on); }
  HRESULT IsAdditionalFlagOn(ULONG index) override {
    // Valid indexes are 0 and 1. With a flag word of 2, index 1 tests 1 << 1 = 2 and gives S_OK,
    // while index 0 tests 1 and gives S_FALSE. The range check also keeps the shift within 32
    // bits.
    if (index > 1) return E_INVALIDARG;
    return (additionalFlags_ & (1u << index)) != 0 ? S_OK : S_FALSE;
  }

  // The numbered interfaces.
  HRESULT ChangeName(const WCHAR* name) override { return ChangeNameProperty(name); }
  HRESULT QueryDCDN2WithProductType(LONG position, const char* text, LONG length) override {
    // The length must not be negative: the cast would turn -1 into 4294967295. The token and
    // session calls below convert their lengths the same way.
    return EnableDCDN(position, text, static_cast<uint32_t>(length));
  }
  HRESULT DiscardDCDN2Resources() override { return DisableDCDN(-1); }
  // The CTask:: prefix is needed in this and the next three methods; without it the name would
  // find the override itself and recurse.
  HRESULT EnableFreeDcdn(LONG position) override { return CTask::EnableFreeDcdn(position); }
  HRESULT DisableFreeDcdn(LONG position) override { return CTask::DisableFreeDcdn(position); }
  HRESULT QueryFreeDcdnAccelerate(LONG position) override { return CTask::QueryFreeDcdnAccelerate(position); }
  HRESULT SetFreeDcdnDownloadSpeedLimit(ULONG limit) override {
    return CTask::SetFreeDcdnDownloadSpeedLimit(limit);
  }
  HRESULT QueryDCDN2WithProductTypeAndToken(LONG position, const char* text, LONG length, const char* token,
                                            LONG tokenLength) override {
    return EnableDcdnWithToken(position, text, static_cast<uint32_t>(length), token,
                               static_cast<uint32_t>(tokenLength));
  }
  HRESULT QueryDCDN2WithSessionIDAndVerifyInfo(LONG position, const char* first, LONG firstLength,
                                               const char* second, LONG secondLength, const char* third,
                                               LONG thirdLength) override {
    return EnableDcdnWithSession(position, first, static_cast<uint32_t>(firstLength), second,
                                 static_cast<uint32_t>(secondLength), third, static_cast<uint32_t>(thirdLength));
  }

 protected:
  CTaskT() = default;

  // Gives CTask code its ITask pointer, since the ITask methods come in through I, beside CTask.
  // No reference is added, so a caller that keeps the pointer must add one.
  ITask* AsTaskInterface() override { return static_cast<I*>(this); }

 private:
  // `nullWhenEmpty`: an empty text is handed out as a NULL BSTR.
  HRESULT GetText(BSTR* out, const std::u16string& text, bool nullWhenEmpty) {
    if (out == nullptr || *out != nullptr) return E_INVALIDARG;
    if (basic_ == nullptr) return KRN_E_OBJECT_DETACHED;
    // An empty name succeeds and leaves *out null, so callers must not take NULL for a failure; an
    // empty save path or description instead gives an allocated BSTR of length 0. The caller frees
    // a non-null result with SysFreeString.
    if (nullWhenEmpty && text.empty()) return S_OK;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  // Keeps the whole seconds of a stamp: 83886083 is 5 * 2^24 + 3 and gives 5. A stamp of 0,
  // meaning no time, gives 0 with S_OK.
  static HRESULT GetSeconds(ULONGLONG* out, uint64_t stamp) {
    if (out == nullptr) return E_INVALIDARG;
    *out = stamp >> 24;
    return S_OK;
  }
};

}  // namespace QzTessary
