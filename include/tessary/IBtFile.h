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
  virtual HRESULT GetTask(IBtTask** task) = 0;
  virtual HRESULT GetIndex(ULONG* index) = 0;
  virtual HRESULT GetPrimitiveIndex(ULONG* index) = 0;
  virtual HRESULT IsDownloadFile() = 0;
  virtual HRESULT IsP2spTransfering() = 0;
  virtual HRESULT GetFileName(BSTR* name) = 0;
  virtual HRESULT GetCurrentFileName(BSTR* name) = 0;
  virtual HRESULT GetFilePath(BSTR* path) = 0;
  virtual HRESULT GetFileSize(ULONGLONG* size) = 0;
  virtual HRESULT GetCid(BYTE* cid) = 0;    // 20 bytes
  virtual HRESULT GetGcid(BYTE* gcid) = 0;  // 20 bytes
  virtual HRESULT GetStatus(ULONG* status) = 0;
  virtual HRESULT GetReceiveValidSize(ULONGLONG* size) = 0;
  virtual HRESULT GetFileOperator(ITaskFileOperator** fileOperator) = 0;

 protected:
  ~IBtFile() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtFile>) { return IID_IBtFile; }
