#pragma once

// What a parsed torrent tells the host: its info hash, title and trackers,
// and the list of the files a task can download. Declaration order is slot
// order. The objects never change once made; they are read on the thread
// that holds them, the owning thread once a parse has been delivered.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IFileInfo = tessary::platform::MakeGuid("{E3CE0EDD-A134-4EA1-9264-BC1BF9400797}");
inline constexpr IID IID_IBtFileInfo = tessary::platform::MakeGuid("{F22F80FE-6815-4D3B-AC12-DE8716B1A8F0}");
inline constexpr IID IID_IFileInfoList = tessary::platform::MakeGuid("{8857B75E-82F4-4A5C-B956-D78456AED1F5}");
inline constexpr IID IID_IBtSeedFileInfo = tessary::platform::MakeGuid("{31B358DE-B593-4B7D-8FB1-7A0C0DC91E21}");

struct IFileInfo : IUnknown {
  // The folder inside the torrent: "" or safe names each ended by '/'.
  virtual HRESULT GetPath(BSTR* path) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT GetSize(ULONGLONG* size) = 0;

 protected:
  ~IFileInfo() = default;
};

struct IBtFileInfo : IUnknown {
  // The position in the listed files.
  virtual HRESULT GetIndex(ULONG* index) = 0;
  // The index in the torrent's own file list, padding included.
  virtual HRESULT GetPrimitiveIndex(ULONG* index) = 0;

 protected:
  ~IBtFileInfo() = default;
};

// The files a task can download, in torrent order, without padding files
// and thumbnail caches; GetItem hands out a counted item (answering
// IBtFileInfo too).
struct IFileInfoList : IUnknown {
  virtual HRESULT GetCount(ULONG* count) = 0;
  virtual HRESULT GetItem(ULONG index, IFileInfo** item) = 0;

 protected:
  ~IFileInfoList() = default;
};

struct IBtSeedFileInfo : IUnknown {
  virtual HRESULT GetInfoId(BYTE* infoHash) = 0;  // 20 bytes
  // The torrent's name, a new BSTR.
  virtual HRESULT GetTitle(BSTR* title) = 0;
  virtual HRESULT GetFileList(IFileInfoList** list) = 0;
  // The announce URLs, in the torrent's order.
  virtual HRESULT GetTrackerCount(ULONG* count) = 0;
  virtual HRESULT GetTrackerUrl(ULONG index, BSTR* url) = 0;

 protected:
  ~IBtSeedFileInfo() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IFileInfo>) { return IID_IFileInfo; }
constexpr IID InterfaceIdOf(std::type_identity<IBtFileInfo>) { return IID_IBtFileInfo; }
constexpr IID InterfaceIdOf(std::type_identity<IFileInfoList>) { return IID_IFileInfoList; }
constexpr IID InterfaceIdOf(std::type_identity<IBtSeedFileInfo>) { return IID_IBtSeedFileInfo; }
