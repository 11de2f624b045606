/*
 * Keeps a separate copy of a proxy for each channel bit and passes entry 0 on to the engine.
 * SetProxy changes the table only; the engine learns of it at the next ApplyToEngine. That call
 * remembers the engine task id it succeeded with, and OnEngineTaskDeleted, which the destructor
 * also runs, uses this id to release the hold.
 */
#include "kernel/proxy/CTaskProxyTable.h"

#include <bit>

CTaskProxyTable::~CTaskProxyTable() { OnEngineTaskDeleted(); }

IProxyInfo* CTaskProxyTable::GetProxy(uint32_t mask) const {
  owner_.DCheckCalledOnOwningThread();
  uint32_t inTable = mask & ((1u << kSize) - 1);
  // Must come before countr_zero, which gives 32 for zero, past the table. A mask of 12 picks
  // entry 2.
  if (inTable == 0) return nullptr;
  CProxyInfoSetting* entry = entries_[std::countr_zero(inTable)].Get();
  return entry;
}

HRESULT CTaskProxyTable::SetProxy(uint32_t mask, IProxyInfo* proxy) {
  owner_.DCheckCalledOnOwningThread();
  bool changed = false;
  for (size_t i = 0; i < kSize; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    auto& entry = entries_[i];
    if ((!entry && proxy == nullptr) || IsSameProxyInfo(entry.Get(), proxy)) continue;
    if (proxy != nullptr) {
      if (!entry) {
        HRESULT result = CProxyInfoSetting::Create(entry);
        if (FAILED(result)) return result;
      }
      HRESULT result = entry->CopyFrom(proxy);
      if (FAILED(result)) return result;
    } else {
      // The entry exists here, since null for an empty slot was skipped above. It stays allocated
      // and only its type becomes 0.
      entry->SetProxyType(kProxyTypeNone);
    }
    changed = true;
  }
  return changed ? S_OK : S_FALSE;
}

HRESULT CTaskProxyTable::ApplyToEngine() {
  owner_.DCheckCalledOnOwningThread();
  int32_t engineTaskId = driver_->GetEngineTaskId();
  if (engineTaskId == kNoEngineTaskId) return S_FALSE;
  ie_proxy_info wanted;
  // Without an entry, `wanted` keeps type 0 and is still sent.
  if (const CProxyInfoSetting* entry = entries_[0].Get()) {
    ULONG type = entry->Type();
    if (!IsValidProxyType(type)) return E_FAIL;
    wanted = entry->Record();
    // The engine knows SOCKS and HTTP proxies; an FTP proxy reaches it as none.
    if (type == kProxyTypeFtp) wanted.type = kProxyTypeNone;
  }
  if (appliedEngineTaskId_ != engineTaskId) OnEngineTaskDeleted();
  HRESULT result = engine_.Apply(engineTaskId, wanted);
  appliedEngineTaskId_ = SUCCEEDED(result) ? engineTaskId : kNoEngineTaskId;
  return result;
}

void CTaskProxyTable::OnEngineTaskDeleted() {
  owner_.DCheckCalledOnOwningThread();
  // The id is cleared below, so a second call releases nothing.
  if (appliedEngineTaskId_ == kNoEngineTaskId) return;
  engine_.Release(appliedEngineTaskId_);
  appliedEngineTaskId_ = kNoEngineTaskId;
}
