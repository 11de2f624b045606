#pragma once

// The verification data a client hands to a running task's file operator:
// a TaskVerifyInfo behind ITaskVerifyInfo and ITaskVerifyInfoSetting. A
// counted COM object holding a module lock while it lives.
//
// Threads: no affinity; one caller at a time.

#include <span>

#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "taskmgr/info/ITaskVerifyInfo.h"
#include "taskmgr/info/TaskVerifyInfo.h"

namespace QzTessary {

class CTaskVerifyInfoSetting : public tessary::platform::ObjectRoot, public ITaskVerifyInfoSetting {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new empty object with one reference; E_POINTER for a null out pointer.
  static HRESULT CreateInstance(ITaskVerifyInfoSetting** out);

  HRESULT GetCid(BYTE* cid) override;
  HRESULT GetGcid(BYTE* gcid) override;
  HRESULT GetGcidSource(ULONG* source) override;
  HRESULT GetBcidOrPartHash(BYTE* buffer, ULONG* size) override;
  HRESULT GetBlockSize(ULONG* size) override;
  HRESULT GetFileSize(ULONGLONG* size) override;
  HRESULT GetControlFlag(ULONG* flag) override;
  HRESULT GetSeedServerThreshold(ULONG* threshold) override;
  HRESULT GetPubFileSizeThreshold(ULONG* threshold) override;
  HRESULT GetLinkRank(BYTE* rank) override;
  HRESULT GetDspiderControlFlag(BYTE* flag) override;
  HRESULT GetFileExternName(BSTR* name) override;
  HRESULT GetDownloadStrategy(ULONG* strategy) override;
  HRESULT GetFileHash(BYTE* hash) override;
  HRESULT GetAichHash(BYTE* hash) override;
  HRESULT SetCid(const BYTE* cid) override;
  HRESULT SetGcid(const BYTE* gcid) override;
  HRESULT SetGcidSource(ULONG source) override;
  HRESULT SetBcidOrPartHash(const BYTE* bytes, ULONG length) override;
  HRESULT SetBlockSize(ULONG size) override;
  HRESULT SetFileSize(ULONGLONG size) override;
  HRESULT SetControlFlag(ULONG flag) override;
  HRESULT SetSeedServerThreshold(ULONG threshold) override;
  HRESULT SetPubFileSizeThreshold(ULONG threshold) override;
  HRESULT SetLinkRank(BYTE rank) override;
  HRESULT SetDspiderControlFlag(BYTE flag) override;
  HRESULT SetFileExternName(const WCHAR* name) override;
  HRESULT SetDownloadStrategy(ULONG strategy) override;
  HRESULT SetFileHash(const BYTE* hash) override;
  HRESULT SetAichHash(const BYTE* hash) override;

 private:
  TaskVerifyInfo info_;
};

}  // namespace QzTessary
