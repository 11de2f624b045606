#pragma once

// The state of one resource of a task's file (a server or a peer the engine
// uses), as a file operator would hand it out. The file operators of this
// kernel keep no resource statistics, so none is made at present; the
// interface exists for clients that bring their own. Declaration order is
// slot order (0-2 are IUnknown).
//
// Threads: owning thread only.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IResourceStatusDetail =
    tessary::platform::MakeGuid("{E40731C7-D93C-4E51-A2FA-08A56F1ED4BD}");

struct IResourceStatusDetail : IUnknown {
  virtual HRESULT GetResourceType(LONG* type) = 0;
  virtual HRESULT GetStatus(LONG* status) = 0;
  virtual HRESULT GetResourceId(BSTR* id) = 0;
  virtual HRESULT GetReceiveSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetConnectionCount(LONG* count) = 0;
  virtual HRESULT GetRedirectResourceId(BSTR* id) = 0;
  virtual HRESULT GetErrorCode(LONG* code) = 0;
  virtual HRESULT GetTickTime(ULONG* tick) = 0;

 protected:
  ~IResourceStatusDetail() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IResourceStatusDetail>) { return IID_IResourceStatusDetail; }
