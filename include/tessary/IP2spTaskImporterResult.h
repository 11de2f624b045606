#pragma once

// What a P2sp import found: the URL that continues the download and the
// data file it had written. Declaration order is slot order. Owning thread
// only.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IP2spTaskImporterResult =
    tessary::platform::MakeGuid("{AB31686F-5AAB-48C5-9D05-5378E1E533A3}");

struct IP2spTaskImporterResult : IUnknown {
  // Both out pointers required and null on entry.
  virtual HRESULT GetUrl(BSTR* url, BSTR* referenceUrl) = 0;
  // Null with S_OK when no data file is known.
  virtual HRESULT GetDataFile(BSTR* dataFile) = 0;
  // Each out pointer optional; -1 for "no code page".
  virtual HRESULT GetCodePage(LONG* urlCodePage, LONG* referenceUrlCodePage) = 0;

 protected:
  ~IP2spTaskImporterResult() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskImporterResult>) {
  return IID_IP2spTaskImporterResult;
}
