/*
 * Declares two independent COM contracts around download URLs: parsing, building and checking
 * them, and creating a task importer for a path.
 */
#pragma once

// The P2sp download helper's interfaces. Declaration order is slot order.
// Owning thread only.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IUrlInfo;
struct IUrlInfoSetting;
struct IP2spTaskImporter;

inline constexpr IID IID_IP2spDownloadHelper =
    tessary::platform::MakeGuid("{22F000F6-835D-400A-8934-DE108F933ECD}");

// IUnknown fills slots 0-2, so CreateUrlInfoSetting is slot 3 and CreateTaskImporter slot 8;
// inserting or reordering methods breaks clients already built.
struct IP2spDownloadHelper : IUnknown {
  virtual HRESULT CreateUrlInfoSetting(IUrlInfoSetting** info) = 0;
  virtual HRESULT ParseUrl(const WCHAR* url, ULONG codePage, IUrlInfoSetting** info) = 0;
  virtual HRESULT ParseFileNameFromUrlPath(const WCHAR* path, ULONG codePage, BSTR* fileName) = 0;
  virtual HRESULT MakeUrl(IUrlInfo* info, BSTR* url) = 0;
  virtual HRESULT IsSchemaSupported(const WCHAR* url) = 0;
  virtual HRESULT CreateTaskImporter(const WCHAR* path, IP2spTaskImporter** importer) = 0;

 protected:
  // Protected, so deleting through the interface pointer does not compile and Release ends the
  // lifetime; non-virtual, so it takes no slot.
  ~IP2spDownloadHelper() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spDownloadHelper>) { return IID_IP2spDownloadHelper; }

inline constexpr IID IID_IP2spDownloadHelper2 =
    tessary::platform::MakeGuid("{903CC107-96DD-4B1B-B5C2-BE249F413A2D}");

// Derives from IUnknown, not IP2spDownloadHelper, so its own slots restart at 3; reach it through
// QueryInterface, never by casting the other pointer.
struct IP2spDownloadHelper2 : IUnknown {
  // `cid` and `gcid` are 20 bytes each; `path` and `host` may be null.
  virtual HRESULT MakePublishUrl(LONG sourceId, const BYTE* cid, const BYTE* gcid,
                                 ULONGLONG fileSize, const WCHAR* path, const WCHAR* host,
                                 BSTR* url) = 0;
  virtual HRESULT NotifyHubLocalFileDeleted(const WCHAR* path) = 0;

 protected:
  ~IP2spDownloadHelper2() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spDownloadHelper2>) { return IID_IP2spDownloadHelper2; }
