#pragma once

// The Bt download helper's interfaces (ITessary::GetBtDownloadHelper):
// torrent parsing, magnet links, the folder of the kernel's torrent copies,
// the seeding period and importers of unfinished downloads. Declaration
// order is slot order.
//
// Threads: owning thread only. Texts passed in are copied; BSTRs handed out
// are the caller's.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IBtSeedFileParser;
struct IBtTaskImporter;

inline constexpr IID IID_IBtDownloadHelper = tessary::platform::MakeGuid("{C49928DF-F0D2-4C0C-B47F-8146A42399B9}");

struct IBtDownloadHelper : IUnknown {
  // A parser of the torrent file at `seedFilePath` (see IBtSeedFileParser).
  virtual HRESULT CreateSeedFileParser(const WCHAR* seedFilePath, IBtSeedFileParser** parser) = 0;
  // The folder the kernel keeps its copies of the tasks' torrents in.
  virtual HRESULT SetConfigurationFilePath(const WCHAR* directory) = 0;
  virtual HRESULT GetConfigurationFilePath(BSTR* directory) = 0;
  // An importer of the unfinished download writing into `dataPath` with
  // the torrent `seedFile`.
  virtual HRESULT CreateTaskImporter(const WCHAR* dataPath, const WCHAR* seedFile, IBtTaskImporter** importer) = 0;
  // Seconds a finished task seeds; all ones (the default) never ends.
  // E_FAIL before the kernel started.
  virtual HRESULT SetScheduledSeedingPeriod(ULONG seconds) = 0;
  virtual HRESULT GetScheduledSeedingPeriod(ULONG* seconds) = 0;
  // The 20-byte info hash of a magnet link; E_FAIL for other text.
  virtual HRESULT ParseMagnetUrl(const WCHAR* link, BYTE* infoHash) = 0;
  // The folder magnet tasks fetch their torrents into; S_FALSE when it was
  // already that folder.
  virtual HRESULT SetMagnetDownloadSavePath(const WCHAR* directory) = 0;
  virtual HRESULT GetMagnetDownloadSavePath(BSTR* directory) = 0;
  // E_NOTIMPL.
  virtual HRESULT Reserved12(ULONG first, ULONG second, ULONG third) = 0;

 protected:
  ~IBtDownloadHelper() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtDownloadHelper>) { return IID_IBtDownloadHelper; }

inline constexpr IID IID_IBtDownloadHelper2 = tessary::platform::MakeGuid("{124FBAAC-23E5-42F0-BBFF-3E4382B0D4CB}");

struct IBtDownloadHelper2 : IUnknown {
  // "magnet:?xt=urn:btih:" and the 20-byte hash in hex.
  virtual HRESULT MakeMagnetUrl(const BYTE* infoHash, BSTR* link) = 0;

 protected:
  ~IBtDownloadHelper2() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtDownloadHelper2>) { return IID_IBtDownloadHelper2; }
