#pragma once

// The COM interface of a BitTorrent task's main object. IBtTask begins with
// the ITask slots; declaration order is slot order. Positions are places in
// the task's file list, never torrent indexes.
//
// Threads: owning thread only. Texts passed in are copied; BSTRs and arrays
// handed out are the caller's, arrays freed by the matching Free method.

#include "tessary/ITask.h"
#include "tessary/ITaskMgr.h"
#include "tessary/Bstr.h"

struct IBtTask : ITask {
  // S_OK once the kernel holds its own copy of the torrent (S_FALSE also
  // while the full object is not loaded).
  virtual HRESULT IsSeedFileCopied() = 0;
  // The path of that copy.
  virtual HRESULT GetSeedFileFullPath(BSTR* path) = 0;
  // Selects exactly the files at `positions` (borrowed) for download; the
  // engine follows while the task runs. S_FALSE when nothing changed;
  // E_INVALIDARG when no position names a file; E_FAIL for an empty list or
  // without the full object.
  virtual HRESULT SetDownloadFile(const ULONG* positions, ULONG count) = 0;
  // The selected positions, freed with FreeDownloadFileArray.
  virtual HRESULT GetDownloadFile(ULONG** positions, ULONG* count) = 0;
  virtual HRESULT FreeDownloadFileArray(ULONG* positions) = 0;
  // The task's own tracker list (non-empty URLs without line breaks; else
  // E_INVALIDARG), stored with the task. The engine announces to the
  // torrent's trackers only.
  virtual HRESULT SetTrackerUrl(const BSTR* urls, ULONG count) = 0;
  // A new array of new BSTRs, freed with FreeTrackerUrlArray.
  virtual HRESULT GetTrackerUrl(BSTR** urls, ULONG* count) = 0;
  virtual HRESULT FreeTrackerUrlArray(BSTR* urls, ULONG count) = 0;
  // Seeds a finished task (TS_Seeding) until its seeding period ends or it
  // is stopped. S_FALSE while seeding already; E_FAIL unless finished.
  virtual HRESULT StartSeeding() = 0;
  // The torrent's title as the host shows it; stored with the task.
  virtual HRESULT SetDisplayName(const WCHAR* name) = 0;
  virtual HRESULT GetDisplayName(BSTR* name) = 0;
  // The number of files of the torrent.
  virtual HRESULT GetFileCount(ULONG* count) = 0;
  // S_FALSE, with zeros, while the hash is not known.
  virtual HRESULT GetInfoId(BYTE* infoHash) = 0;  // 20 bytes

 protected:
  ~IBtTask() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTask>) { return IID_IBtTask; }
