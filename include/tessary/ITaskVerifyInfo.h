#pragma once

// The verification data of a task's file (content hashes, part hashes,
// sizes, control values). ITaskVerifyInfo reads, ITaskVerifyInfoSetting
// writes. Declaration order is slot order (0-2 are IUnknown; the setter's
// slots follow the reader's).

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_ITaskVerifyInfo = tessary::platform::MakeGuid("{D8D6CFBC-B286-4D98-8A13-FE1CB5516A19}");
inline constexpr IID IID_ITaskVerifyInfoSetting =
    tessary::platform::MakeGuid("{7595D598-03D4-4758-91BD-882AADB3F60B}");

struct ITaskVerifyInfo : IUnknown {
  virtual HRESULT GetCid(BYTE* cid) = 0;
  virtual HRESULT GetGcid(BYTE* gcid) = 0;
  virtual HRESULT GetGcidSource(ULONG* source) = 0;
  // *size in: the buffer's size; out: the stored length. A buffer smaller
  // than the stored bytes gets nothing and E_OUTOFMEMORY.
  virtual HRESULT GetBcidOrPartHash(BYTE* buffer, ULONG* size) = 0;
  virtual HRESULT GetBlockSize(ULONG* size) = 0;
  virtual HRESULT GetFileSize(ULONGLONG* size) = 0;
  virtual HRESULT GetControlFlag(ULONG* flag) = 0;
  virtual HRESULT GetSeedServerThreshold(ULONG* threshold) = 0;
  virtual HRESULT GetPubFileSizeThreshold(ULONG* threshold) = 0;
  virtual HRESULT GetLinkRank(BYTE* rank) = 0;
  virtual HRESULT GetDspiderControlFlag(BYTE* flag) = 0;
  virtual HRESULT GetFileExternName(BSTR* name) = 0;
  virtual HRESULT GetDownloadStrategy(ULONG* strategy) = 0;
  virtual HRESULT GetFileHash(BYTE* hash) = 0;
  virtual HRESULT GetAichHash(BYTE* hash) = 0;

 protected:
  ~ITaskVerifyInfo() = default;
};

struct ITaskVerifyInfoSetting : ITaskVerifyInfo {
  virtual HRESULT SetCid(const BYTE* cid) = 0;
  virtual HRESULT SetGcid(const BYTE* gcid) = 0;
  virtual HRESULT SetGcidSource(ULONG source) = 0;
  virtual HRESULT SetBcidOrPartHash(const BYTE* bytes, ULONG length) = 0;
  virtual HRESULT SetBlockSize(ULONG size) = 0;
  virtual HRESULT SetFileSize(ULONGLONG size) = 0;
  virtual HRESULT SetControlFlag(ULONG flag) = 0;
  virtual HRESULT SetSeedServerThreshold(ULONG threshold) = 0;
  virtual HRESULT SetPubFileSizeThreshold(ULONG threshold) = 0;
  virtual HRESULT SetLinkRank(BYTE rank) = 0;
  virtual HRESULT SetDspiderControlFlag(BYTE flag) = 0;
  virtual HRESULT SetFileExternName(const WCHAR* name) = 0;
  virtual HRESULT SetDownloadStrategy(ULONG strategy) = 0;
  virtual HRESULT SetFileHash(const BYTE* hash) = 0;
  virtual HRESULT SetAichHash(const BYTE* hash) = 0;

 protected:
  ~ITaskVerifyInfoSetting() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskVerifyInfo>) { return IID_ITaskVerifyInfo; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskVerifyInfoSetting>) { return IID_ITaskVerifyInfoSetting; }
