#pragma once

// The Bt download helper's interfaces. Declaration order is slot order.
// Owning thread only.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IBtSeedFileParser;
struct IBtTaskImporter;

inline constexpr IID IID_IBtDownloadHelper = tessary::platform::MakeGuid("{C49928DF-F0D2-4C0C-B47F-8146A42399B9}");

struct IBtDownloadHelper : IUnknown {
  virtual HRESULT CreateSeedFileParser(const WCHAR* seedFilePath, IBtSeedFileParser** parser) = 0;
  virtual HRESULT SetConfigurationFilePath(const WCHAR* directory) = 0;
  virtual HRESULT GetConfigurationFilePath(BSTR* directory) = 0;
  virtual HRESULT CreateTaskImporter(const WCHAR* dataPath, const WCHAR* seedFile, IBtTaskImporter** importer) = 0;
  virtual HRESULT SetScheduledSeedingPeriod(ULONG seconds) = 0;
  virtual HRESULT GetScheduledSeedingPeriod(ULONG* seconds) = 0;
  virtual HRESULT ParseMagnetUrl(const WCHAR* link, BYTE* infoHash) = 0;
  virtual HRESULT SetMagnetDownloadSavePath(const WCHAR* directory) = 0;
  virtual HRESULT GetMagnetDownloadSavePath(BSTR* directory) = 0;
  virtual HRESULT Reserved12(ULONG first, ULONG second, ULONG third) = 0;

 protected:
  ~IBtDownloadHelper() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtDownloadHelper>) { return IID_IBtDownloadHelper; }

inline constexpr IID IID_IBtDownloadHelper2 = tessary::platform::MakeGuid("{124FBAAC-23E5-42F0-BBFF-3E4382B0D4CB}");

struct IBtDownloadHelper2 : IUnknown {
  virtual HRESULT MakeMagnetUrl(const BYTE* infoHash, BSTR* link) = 0;

 protected:
  ~IBtDownloadHelper2() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtDownloadHelper2>) { return IID_IBtDownloadHelper2; }
