#pragma once

// The proxies of one task, one per channel bit: entry i serves the channel
// mask 1 << i (masks 1 to 1023). The proxy of channel bit 1 is the one the
// task asks the engine for. Owning thread only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/proxy/CEngineProxySetting.h"
#include "kernel/proxy/CProxyInfoSetting.h"
#include "kernel/proxy/CProxyMgrDriver.h"
#include "platform/thread/OwningThreadChecker.h"

class CTaskProxyTable {
 public:
  static constexpr size_t kSize = 10;

  explicit CTaskProxyTable(CProxyMgrDriver* driver,
                           QzTessary::CEngineProxySetting& engine =
                               QzTessary::CEngineProxySetting::Instance())
      : driver_(driver), engine_(engine) {}
  ~CTaskProxyTable();
  CTaskProxyTable(const CTaskProxyTable&) = delete;
  CTaskProxyTable& operator=(const CTaskProxyTable&) = delete;

  // The entry of the lowest bit of `mask` (it may be null); null when no
  // bit is below 1 << kSize. Not counted.
  IProxyInfo* GetProxy(uint32_t mask) const;
  // Entry `index` (below kSize), or null.
  CProxyInfoSetting* Entry(size_t index) const { return entries_[index].Get(); }

  // Stores a copy of `proxy` (or clears, for null) for every bit of `mask`
  // below 1 << kSize. S_OK when something changed, S_FALSE when nothing did,
  // or the failure of making an entry.
  HRESULT SetProxy(uint32_t mask, IProxyInfo* proxy);

  // Asks the engine for the proxy of channel bit 1, when the task has an
  // engine task: S_OK when the engine uses it, E_FAIL for a type above 3,
  // KRN_E_INVALID_STATE when another engine task holds a different proxy
  // (see CEngineProxySetting). S_FALSE without an engine task.
  HRESULT ApplyToEngine();
  // The task's engine task is gone: its hold on the engine's proxy ends.
  void OnEngineTaskDeleted();

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Immutable after construction.
  CProxyMgrDriver* const driver_;
  QzTessary::CEngineProxySetting& engine_;
  // Owning thread.
  std::array<tessary::platform::ComPtr<CProxyInfoSetting::Object>, kSize> entries_;
  int32_t appliedEngineTaskId_ = kNoEngineTaskId;
};
