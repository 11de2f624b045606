#pragma once

// The COM interface of a BitTorrent task's full object. IBtTaskExtra begins
// with the ITaskExtra slots; declaration order is slot order. Positions are
// places in the task's file list.
//
// Threads: owning thread only. Arrays handed out are freed by the matching
// Free method; arrays passed in are borrowed.

#include "tessary/ITaskExtra.h"
#include "tessary/IBtFile.h"

inline constexpr IID IID_IBtTaskExtra = tessary::platform::MakeGuid("{5B3FA856-539A-40B9-8242-7761699311D1}");

struct IBtTaskExtraChangeP2spSubTaskCallback;

struct IBtTaskExtra : ITaskExtra {
  // The file at `position`; E_INVALIDARG past the last one, E_FAIL when that
  // file's object could not be made.
  virtual HRESULT GetFile(ULONG position, IBtFile** file) = 0;
  virtual HRESULT GetFileCount(ULONG* count) = 0;
  // E_FAIL once the main object has gone.
  virtual HRESULT GetInfoId(BYTE* infoHash) = 0;  // 20 bytes
  // Where the torrent came from; not kept: the getter hands out three empty
  // texts.
  virtual HRESULT SetSeedUrlInfo(BSTR first, BSTR second, BSTR third) = 0;
  virtual HRESULT GetSeedUrlInfo(BSTR* first, BSTR* second, BSTR* third) = 0;
  // The order the host wants the selected files downloaded in; stored with
  // the task.
  virtual HRESULT SetDownloadFileOrder(const ULONG* positions, ULONG count) = 0;
  virtual HRESULT GetDownloadFileOrder(ULONG** positions, ULONG* count) = 0;
  virtual HRESULT FreeDownloadFileOrderArray(ULONG* positions) = 0;
  // The order for play-while-downloading, given to the engine; not empty.
  // KRN_E_INVALID_STATE without an engine task unless play dispatch is on.
  virtual HRESULT SetPlayDispatchDownloadFileOrder(const ULONG* positions, ULONG count) = 0;
  virtual HRESULT GetPlayDispatchDownloadFileOrder(ULONG** positions, ULONG* count) = 0;
  virtual HRESULT FreePlayDispatchDownloadFileOrderArray(ULONG* positions) = 0;
  // While tracked, the files' figures follow each poll and
  // IBtTaskEvent::OnFileTrackedChanged hears the switch.
  virtual HRESULT TrackFile(BOOL on) = 0;
  virtual HRESULT IsFileTracked() = 0;
  // The largest temporary file and the size of all files; E_FAIL until the
  // torrent has been read.
  virtual HRESULT GetMaxTemporaryFileSize(ULONGLONG* size) = 0;
  virtual HRESULT GetAllBtFileSize(ULONGLONG* size) = 0;
  // Lets the engine fetch file `toPosition` over P2sp instead of
  // `fromPosition`; the callback hears the engine's answer.
  // GEN_E_NOT_FOUND past the last file; KRN_E_FILE_NOT_SELECTED,
  // KRN_E_FILE_CID_NOT_READY, KRN_E_CHANGE_PENDING while one is under way.
  virtual HRESULT ChangeP2spSubTaskAsync(ULONG fromPosition, ULONG toPosition,
                                         IBtTaskExtraChangeP2spSubTaskCallback* callback, ULONG cookie) = 0;

 protected:
  ~IBtTaskExtra() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTaskExtra>) { return IID_IBtTaskExtra; }
