#pragma once

// The COM interface of a BitTorrent task's full object. IBtTaskExtra begins
// with the ITaskExtra slots; declaration order is slot order.
//
// Threads: owning thread only.

#include "tessary/ITaskExtra.h"
#include "tessary/IBtFile.h"

inline constexpr IID IID_IBtTaskExtra = tessary::platform::MakeGuid("{5B3FA856-539A-40B9-8242-7761699311D1}");

struct IBtTaskExtraChangeP2spSubTaskCallback;

struct IBtTaskExtra : ITaskExtra {
  virtual HRESULT GetFile(ULONG position, IBtFile** file) = 0;
  virtual HRESULT GetFileCount(ULONG* count) = 0;
  virtual HRESULT GetInfoId(BYTE* infoHash) = 0;  // 20 bytes
  virtual HRESULT SetSeedUrlInfo(BSTR first, BSTR second, BSTR third) = 0;
  virtual HRESULT GetSeedUrlInfo(BSTR* first, BSTR* second, BSTR* third) = 0;
  virtual HRESULT SetDownloadFileOrder(const ULONG* positions, ULONG count) = 0;
  virtual HRESULT GetDownloadFileOrder(ULONG** positions, ULONG* count) = 0;
  virtual HRESULT FreeDownloadFileOrderArray(ULONG* positions) = 0;
  virtual HRESULT SetPlayDispatchDownloadFileOrder(const ULONG* positions, ULONG count) = 0;
  virtual HRESULT GetPlayDispatchDownloadFileOrder(ULONG** positions, ULONG* count) = 0;
  virtual HRESULT FreePlayDispatchDownloadFileOrderArray(ULONG* positions) = 0;
  virtual HRESULT TrackFile(BOOL on) = 0;
  virtual HRESULT IsFileTracked() = 0;
  virtual HRESULT GetMaxTemporaryFileSize(ULONGLONG* size) = 0;
  virtual HRESULT GetAllBtFileSize(ULONGLONG* size) = 0;
  virtual HRESULT ChangeP2spSubTaskAsync(ULONG fromPosition, ULONG toPosition,
                                         IBtTaskExtraChangeP2spSubTaskCallback* callback, ULONG cookie) = 0;

 protected:
  ~IBtTaskExtra() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTaskExtra>) { return IID_IBtTaskExtra; }
