#pragma once

// ITaskStatusDetail over CTaskStatusDetail, for the status detail of one task
// type. `I` is the type's interface (deriving ITaskStatusDetail), or
// ITaskStatusDetail itself for a type that answers only that one. A type
// with more interfaces lists them in its own map and chains this one. The
// object is made as a ComObject; its map answers the null id with the
// CTaskStatusDetail (no reference added).
//
// Threads: owning thread only.

#include <span>
#include <type_traits>

#include "platform/com/InterfaceEntry.h"
#include "task/CTask.h"
#include "task/detail/CTaskStatusDetail.h"
#include "task/detail/ITaskStatusDetail.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

template <class I>
class CTaskStatusDetailT : public CTaskStatusDetail, public I {
  static_assert(std::is_base_of_v<ITaskStatusDetail, I>);

 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap() {
    using tessary::platform::InterfaceEntryFor;
    if constexpr (std::is_same_v<I, ITaskStatusDetail>) {
      static constexpr tessary::platform::InterfaceEntry kMap[] = {
          InterfaceEntryFor<CTaskStatusDetailT, ITaskStatusDetail>(),
          tessary::platform::ImplementationEntry<CTaskStatusDetail>(),
      };
      return kMap;
    } else {
      static constexpr tessary::platform::InterfaceEntry kMap[] = {
          InterfaceEntryFor<CTaskStatusDetailT, I>(),
          InterfaceEntryFor<CTaskStatusDetailT, I>(IID_ITaskStatusDetail),
          tessary::platform::ImplementationEntry<CTaskStatusDetail>(),
      };
      return kMap;
    }
  }

  ITaskStatusDetail* AsStatusDetailInterface() override { return static_cast<I*>(this); }

  HRESULT GetTask(ITask** task) override {
    if (task == nullptr || *task != nullptr) return E_INVALIDARG;
    if (task_ == nullptr) return KRN_E_TASK_NOT_LOADED;
    return task_->GetTaskInterface(task);
  }
  HRESULT GetReceiveSize(ULONGLONG* bytes) override { return Out(bytes, receiveSize_); }
  HRESULT GetSendSize(ULONGLONG* bytes) override { return Out(bytes, SendSize); }
  HRESULT GetTotalReceiveValidSize(ULONGLONG* bytes) override { return Out(bytes, totalReceiveValidSize_); }
  HRESULT GetTotalReceiveSize(ULONGLONG* bytes) override {
    return Out(bytes, totalReceiveSize_ > totalReceiveValidSize_ ? totalReceiveSize_ : totalReceiveValidSize_);
  }
  HRESULT GetTotalSendSize(ULONGLONG* bytes) override { return Out(bytes, TotalSendSize); }
  HRESULT GetDownloadSpeed(ULONG* bytesPerSecond) override { return Out(bytesPerSecond, downloadSpeed_); }
  HRESULT GetUploadSpeed(ULONG* bytesPerSecond) override { return Out(bytesPerSecond, UploadSpeed); }
  HRESULT GetResourceSize(ULONGLONG* bytes) override { return Out(bytes, resourceSize_); }
  HRESULT IsFileCreated() override { return IsFileCreatedFlag() ? S_OK : S_FALSE; }
  HRESULT GetDownloadingPeriod(ULONGLONG* seconds) override { return Out(seconds, downloadingPeriod_); }
  HRESULT GetRemainderPeriod(ULONGLONG* seconds) override { return Out(seconds, remainderPeriod_); }
  HRESULT GetDCDNQueryResult(ULONG* result) override { return Out(result, dcdnQueryResult_); }

 protected:
  CTaskStatusDetailT() = default;

  template <class Field, class Value>
  static HRESULT Out(Field* out, Value value) {
    if (out == nullptr) return E_INVALIDARG;
    *out = static_cast<Field>(value);
    return S_OK;
  }
};

}  // namespace QzTessary
