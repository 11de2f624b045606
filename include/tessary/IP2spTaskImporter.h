#pragma once

// The importer of an unfinished P2sp download, and the callback through
// which it answers. Declaration order is slot order. Owning thread only;
// the callback is called there too.

#include "tessary/Unknown.h"

struct IP2spTaskImporter;
struct IP2spTaskImporterResult;

// No fixed id was ever given to this callback; this one is ours.
inline constexpr IID IID_IP2spTaskImporterRequestResultCallback =
    tessary::platform::MakeGuid("{E0913A3E-15E7-4E9E-B563-44775F4C893A}");

struct IP2spTaskImporterRequestResultCallback : IUnknown {
  virtual HRESULT Complete(IP2spTaskImporter* importer, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IP2spTaskImporterRequestResultCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskImporterRequestResultCallback>) {
  return IID_IP2spTaskImporterRequestResultCallback;
}

inline constexpr IID IID_IP2spTaskImporter =
    tessary::platform::MakeGuid("{D9006905-3B3D-43ED-8F85-AA4BEF6F7D3D}");

struct IP2spTaskImporter : IUnknown {
  // Reads the temporary file again; the callback (optional) hears S_OK or
  // E_FAIL once the re-import service has answered.
  virtual HRESULT RequestResultAsync(IP2spTaskImporterRequestResultCallback* callback,
                                     ULONG cookie) = 0;
  // E_FAIL until an import has succeeded.
  virtual HRESULT GetResult(IP2spTaskImporterResult** result) = 0;

 protected:
  ~IP2spTaskImporter() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskImporter>) { return IID_IP2spTaskImporter; }
