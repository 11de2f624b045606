#pragma once

// The COM interface of a BitTorrent task's main object. IBtTask begins with
// the ITask slots; declaration order is slot order. Positions are places in
// the task's file list, never torrent indexes.
//
// Threads: owning thread only.

#include "tessary/ITask.h"
#include "tessary/ITaskMgr.h"
#include "tessary/Bstr.h"

struct IBtTask : ITask {
  virtual HRESULT IsSeedFileCopied() = 0;
  virtual HRESULT GetSeedFileFullPath(BSTR* path) = 0;
  virtual HRESULT SetDownloadFile(const ULONG* positions, ULONG count) = 0;
  virtual HRESULT GetDownloadFile(ULONG** positions, ULONG* count) = 0;
  virtual HRESULT FreeDownloadFileArray(ULONG* positions) = 0;
  virtual HRESULT SetTrackerUrl(const BSTR* urls, ULONG count) = 0;
  virtual HRESULT GetTrackerUrl(BSTR** urls, ULONG* count) = 0;
  virtual HRESULT FreeTrackerUrlArray(BSTR* urls, ULONG count) = 0;
  virtual HRESULT StartSeeding() = 0;
  virtual HRESULT SetDisplayName(const WCHAR* name) = 0;
  virtual HRESULT GetDisplayName(BSTR* name) = 0;
  virtual HRESULT GetFileCount(ULONG* count) = 0;
  virtual HRESULT GetInfoId(BYTE* infoHash) = 0;  // 20 bytes

 protected:
  ~IBtTask() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTask>) { return IID_IBtTask; }
