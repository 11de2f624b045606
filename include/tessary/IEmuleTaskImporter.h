#pragma once

// The importer of an unfinished Emule download, what it found, and the
// callbacks through which it answers. Declaration order is slot order.
// Owning thread only; the callbacks are called there too.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IEmuleTaskImporter;

// No fixed ids were ever given to these callbacks; these are ours.
inline constexpr IID IID_IEmuleTaskImporterImportCallback =
    tessary::platform::MakeGuid("{8339112D-E179-4248-BCB1-7F4FDBAB2A04}");
inline constexpr IID IID_IEmuleTaskImporterRequestResultCallback =
    tessary::platform::MakeGuid("{1EE2F5CF-DC7A-48AE-A0A2-8ADEAD9AFAB7}");

struct IEmuleTaskImporterImportCallback : IUnknown {
  // The import read the link: called once, before Complete, on success only.
  virtual HRESULT Progressed(IEmuleTaskImporter* importer, ULONG cookie) = 0;
  virtual HRESULT Complete(IEmuleTaskImporter* importer, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IEmuleTaskImporterImportCallback() = default;
};

struct IEmuleTaskImporterRequestResultCallback : IUnknown {
  virtual HRESULT Complete(IEmuleTaskImporter* importer, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IEmuleTaskImporterRequestResultCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskImporterImportCallback>) {
  return IID_IEmuleTaskImporterImportCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskImporterRequestResultCallback>) {
  return IID_IEmuleTaskImporterRequestResultCallback;
}

inline constexpr IID IID_IEmuleTaskImporterResult =
    tessary::platform::MakeGuid("{56498A78-C59E-4882-A246-8C8277237B03}");

struct IEmuleTaskImporterResult : IUnknown {
  // Each: out required and null on entry; null with S_OK while not known.
  virtual HRESULT GetE2kUrl(BSTR* link) = 0;
  virtual HRESULT GetDataFile(BSTR* dataFile) = 0;

 protected:
  ~IEmuleTaskImporterResult() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskImporterResult>) { return IID_IEmuleTaskImporterResult; }

inline constexpr IID IID_IEmuleTaskImporter = tessary::platform::MakeGuid("{2CFA21CE-CCFD-401F-9EFB-E5DC83EA4C49}");

struct IEmuleTaskImporter : IUnknown {
  // Hands the temporary file to the re-import service; the callback is
  // required.
  virtual HRESULT ImportAsync(IEmuleTaskImporterImportCallback* callback, ULONG cookie) = 0;
  // The import in flight answers nobody; its result code says it was
  // cancelled.
  virtual HRESULT Cancel() = 0;
  // 100 once an import succeeded, else 0.
  virtual HRESULT GetProgress(ULONG* progress) = 0;
  // The callback (optional) hears the current result code once the engine
  // calls queued before this one are done.
  virtual HRESULT RequestResultAsync(IEmuleTaskImporterRequestResultCallback* callback, ULONG cookie) = 0;
  // The result, made on demand: the data file, and the link once imported.
  virtual HRESULT GetResult(IEmuleTaskImporterResult** result) = 0;

 protected:
  ~IEmuleTaskImporter() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskImporter>) { return IID_IEmuleTaskImporter; }
