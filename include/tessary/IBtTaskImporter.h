#pragma once

// The importer of an unfinished BitTorrent download, what it found, and the
// callbacks through which it answers. Declaration order is slot order.
// Owning thread only; the callbacks are called there too.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IBtTaskImporter;

// No fixed ids were ever given to these callbacks; these are ours.
inline constexpr IID IID_IBtTaskImporterImportCallback =
    tessary::platform::MakeGuid("{C655B0E8-A27E-45DC-A494-CE6080F05261}");
inline constexpr IID IID_IBtTaskImporterRequestResultCallback =
    tessary::platform::MakeGuid("{1683AFA5-3B44-412B-8F40-91E24E82E9A2}");

struct IBtTaskImporterImportCallback : IUnknown {
  // The import found the seed file: called once, before Complete, on success
  // only.
  virtual HRESULT Progressed(IBtTaskImporter* importer, ULONG cookie) = 0;
  virtual HRESULT Complete(IBtTaskImporter* importer, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IBtTaskImporterImportCallback() = default;
};

struct IBtTaskImporterRequestResultCallback : IUnknown {
  virtual HRESULT Complete(IBtTaskImporter* importer, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IBtTaskImporterRequestResultCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTaskImporterImportCallback>) {
  return IID_IBtTaskImporterImportCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<IBtTaskImporterRequestResultCallback>) {
  return IID_IBtTaskImporterRequestResultCallback;
}

inline constexpr IID IID_IBtTaskImporterResult = tessary::platform::MakeGuid("{191CBACF-B5F8-49AC-90F7-25344B948D2E}");

struct IBtTaskImporterResult : IUnknown {
  // Each: out required and null on entry; null with S_OK while not known.
  // The seed file is given with its folder, so that a task can read it.
  virtual HRESULT GetSeedFileName(BSTR* seedFile) = 0;
  // The folder the unfinished download was writing into.
  virtual HRESULT GetRootPath(BSTR* rootPath) = 0;

 protected:
  ~IBtTaskImporterResult() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTaskImporterResult>) { return IID_IBtTaskImporterResult; }

inline constexpr IID IID_IBtTaskImporter = tessary::platform::MakeGuid("{597CB39B-2D7B-4141-B635-96C3F1FA4F8F}");

struct IBtTaskImporter : IUnknown {
  // Hands the temporary file to the re-import service; the callback is
  // required.
  virtual HRESULT ImportAsync(IBtTaskImporterImportCallback* callback, ULONG cookie) = 0;
  // The import in flight answers nobody; its result code says it was
  // cancelled.
  virtual HRESULT Cancel() = 0;
  // Always -1: the service tells no progress.
  virtual HRESULT GetProgress(LONG* progress) = 0;
  // The callback (optional) hears the current result code once the engine
  // calls queued before this one are done.
  virtual HRESULT RequestResultAsync(IBtTaskImporterRequestResultCallback* callback, ULONG cookie) = 0;
  // E_FAIL until an import succeeded; then the result.
  virtual HRESULT GetResult(IBtTaskImporterResult** result) = 0;

 protected:
  ~IBtTaskImporter() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTaskImporter>) { return IID_IBtTaskImporter; }
