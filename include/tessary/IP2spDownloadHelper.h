#pragma once

// The P2sp download helper's interfaces (ITessary::GetP2spDownloadHelper):
// URLs taken apart and put together, file names from URL paths, and
// importers of unfinished downloads. Declaration order is slot order.
//
// Threads: owning thread only. Texts passed in are copied; BSTRs and
// interfaces handed out are the caller's (out pointers must point to null).

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IUrlInfo;
struct IUrlInfoSetting;
struct IP2spTaskImporter;

inline constexpr IID IID_IP2spDownloadHelper =
    tessary::platform::MakeGuid("{22F000F6-835D-400A-8934-DE108F933ECD}");

struct IP2spDownloadHelper : IUnknown {
  // A new, empty URL record.
  virtual HRESULT CreateUrlInfoSetting(IUrlInfoSetting** info) = 0;
  // `url` taken apart (a private link decoded first); E_FAIL for text that
  // is no URL.
  virtual HRESULT ParseUrl(const WCHAR* url, ULONG codePage, IUrlInfoSetting** info) = 0;
  // The file name a download of that URL path would get; E_FAIL when none.
  virtual HRESULT ParseFileNameFromUrlPath(const WCHAR* path, ULONG codePage, BSTR* fileName) = 0;
  // The URL text of a record; KRN_E_URL_..._TOO_LONG for a part too long,
  // E_FAIL when the parts make no URL.
  virtual HRESULT MakeUrl(IUrlInfo* info, BSTR* url) = 0;
  // S_OK when the engine downloads URLs of this scheme, else S_FALSE.
  virtual HRESULT IsSchemaSupported(const WCHAR* url) = 0;
  // An importer of the unfinished download whose temporary file (".qznq",
  // or its ".cfg") is `path`; E_INVALIDARG for another kind of path.
  virtual HRESULT CreateTaskImporter(const WCHAR* path, IP2spTaskImporter** importer) = 0;

 protected:
  ~IP2spDownloadHelper() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spDownloadHelper>) { return IID_IP2spDownloadHelper; }

inline constexpr IID IID_IP2spDownloadHelper2 =
    tessary::platform::MakeGuid("{903CC107-96DD-4B1B-B5C2-BE249F413A2D}");

struct IP2spDownloadHelper2 : IUnknown {
  // A link that publishes a local file by its hashes and size. `cid` and
  // `gcid` are 20 bytes each; `path` and `host` may be null. E_FAIL when no
  // link can be made.
  virtual HRESULT MakePublishUrl(LONG sourceId, const BYTE* cid, const BYTE* gcid,
                                 ULONGLONG fileSize, const WCHAR* path, const WCHAR* host,
                                 BSTR* url) = 0;
  // Accepted and ignored: there is no hub here.
  virtual HRESULT NotifyHubLocalFileDeleted(const WCHAR* path) = 0;

 protected:
  ~IP2spDownloadHelper2() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spDownloadHelper2>) { return IID_IP2spDownloadHelper2; }
