#pragma once

// The COM interfaces of a P2sp task's main object. IP2spTask begins with the
// ITask slots; declaration order is slot order. Methods named Is... answer
// S_OK for true and S_FALSE for false.
//
// Threads: owning thread only. BSTRs handed out are new and the caller's
// (out pointers must point to null); texts passed in are copied.

#include "tessary/ITask.h"
#include "tessary/ITaskMgr.h"
#include "tessary/Bstr.h"

inline constexpr IID IID_IP2spTask2 = tessary::platform::MakeGuid("{E1F5A58E-BE3E-422A-A577-1B445E106561}");
inline constexpr IID IID_IP2spTask3 = tessary::platform::MakeGuid("{96777561-E5E4-43CF-A417-A4A42C103A45}");
inline constexpr IID IID_IP2spTask4 = tessary::platform::MakeGuid("{ACD6FB1B-B82E-4BA0-B01F-17399D358500}");

struct IP2spTask : ITask {
  // S_OK for a task made by CreatePreDownloadP2spTask.
  virtual HRESULT IsPreDownload() = 0;
  // E_NOTIMPL: pre-downloads are not driven from here.
  virtual HRESULT StartPreDownload() = 0;
  virtual HRESULT ConfirmPreDownload(BSTR savePath, BSTR name, BSTR description, BOOL start) = 0;
  // The URL as created (a private link stays wrapped) and its code page;
  // `codePage` may be null.
  virtual HRESULT GetUrl(BSTR* url, ULONG* codePage) = 0;
  virtual HRESULT GetReferenceUrl(BSTR* url, ULONG* codePage) = 0;
  // 20 bytes; KRN_E_HASH_NOT_READY while the hash is unknown.
  virtual HRESULT GetCid(BYTE* cid) = 0;
  virtual HRESULT GetGcid(BYTE* gcid) = 0;
  // A fixed name is not replaced by the one the server or engine reports.
  virtual HRESULT SetFileNameFixed(BOOL fixed) = 0;
  virtual HRESULT IsFileNameFixed() = 0;
  // Names the file (a plain name, no separators: else E_INVALIDARG);
  // `byUser` records who chose it. KRN_E_FILE_NAME_FIXED for a fixed name
  // unless `ignoreFixed`.
  virtual HRESULT SetFileName(BSTR name, BOOL byUser, BOOL ignoreFixed) = 0;

 protected:
  ~IP2spTask() = default;
};

struct IP2spTask2 : IUnknown {
  // The URL the host shows instead of the download URL; stored with the
  // task (null counts as empty).
  virtual HRESULT GetDisplayUrlCodePage(ULONG* codePage) = 0;
  virtual HRESULT GetDisplayUrl(BSTR* url) = 0;
  virtual HRESULT SetDisplayUrl(BSTR url) = 0;

 protected:
  ~IP2spTask2() = default;
};

struct IP2spTask3 : IUnknown {
  // The address the origin server answered from, as the engine reports it.
  virtual HRESULT GetOriginResourceIp(BSTR* address) = 0;

 protected:
  ~IP2spTask3() = default;
};

struct IP2spTask4 : IUnknown {
  // An index URL handed to the engine's task (now, when it runs).
  virtual HRESULT SetTaskIdxURL(const WCHAR* url) = 0;

 protected:
  ~IP2spTask4() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spTask>) { return IID_IP2spTask; }
constexpr IID InterfaceIdOf(std::type_identity<IP2spTask2>) { return IID_IP2spTask2; }
constexpr IID InterfaceIdOf(std::type_identity<IP2spTask3>) { return IID_IP2spTask3; }
constexpr IID InterfaceIdOf(std::type_identity<IP2spTask4>) { return IID_IP2spTask4; }
