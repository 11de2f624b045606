#pragma once

// One file of a BitTorrent task as clients see it. Declaration order is
// slot order. Owning thread only.

#include <cstdint>

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IBtTask;
struct ITaskFileOperator;

namespace QzTessary {

// What IBtFile::GetStatus answers.
enum BtFileStatus : uint32_t {
  kBtFileUnreported = 0,
  kBtFileIdle = 1,
  kBtFileDownloading = 2,
  kBtFileComplete = 3,
  kBtFileEnded = 4,  // finished, but not complete
};

}  // namespace QzTessary

inline constexpr IID IID_IBtFile = tessary::platform::MakeGuid("{8DBBF232-E167-4E62-92A4-BD8EA03FA9E1}");

struct IBtFile : IUnknown {
  // The task's main object; E_FAIL once it has gone.
  virtual HRESULT GetTask(IBtTask** task) = 0;
  // The file's position in the task's list, and its index in the torrent.
  virtual HRESULT GetIndex(ULONG* index) = 0;
  virtual HRESULT GetPrimitiveIndex(ULONG* index) = 0;
  // S_OK when selected for download; E_FAIL once the task has gone.
  virtual HRESULT IsDownloadFile() = 0;
  // S_OK while the engine fetches the file over P2sp.
  virtual HRESULT IsP2spTransfering() = 0;
  // The file's name in the torrent, and its path on disk now relative to
  // the save path (with the temporary suffix while not complete).
  virtual HRESULT GetFileName(BSTR* name) = 0;
  virtual HRESULT GetCurrentFileName(BSTR* name) = 0;
  // The folder below the task's folder, as the torrent gives it.
  virtual HRESULT GetFilePath(BSTR* path) = 0;
  virtual HRESULT GetFileSize(ULONGLONG* size) = 0;
  // KRN_E_HASH_NOT_READY while not known.
  virtual HRESULT GetCid(BYTE* cid) = 0;    // 20 bytes
  virtual HRESULT GetGcid(BYTE* gcid) = 0;  // 20 bytes
  // A BtFileStatus.
  virtual HRESULT GetStatus(ULONG* status) = 0;
  // Bytes received and checked.
  virtual HRESULT GetReceiveValidSize(ULONGLONG* size) = 0;
  // The file's operator (ITaskFileOperator), made on first request.
  virtual HRESULT GetFileOperator(ITaskFileOperator** fileOperator) = 0;

 protected:
  ~IBtFile() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtFile>) { return IID_IBtFile; }
