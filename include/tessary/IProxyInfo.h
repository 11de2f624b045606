#pragma once

// One proxy as the kernel hands it to clients: type (0 none, 1 SOCKS, 2 HTTP,
// 3 FTP), server, port, user and password. Owning thread only.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

// IProxyInfo::GetProxyType.
enum EProxyType : int32_t {
  kProxyTypeNone = 0,
  kProxyTypeSocks = 1,
  kProxyTypeHttp = 2,
  kProxyTypeFtp = 3,
};

inline constexpr IID IID_IProxyInfo =
    tessary::platform::MakeGuid("{DFACED8A-CC60-47EA-9CC8-8DD1189D250E}");

struct IProxyInfo : IUnknown {
  // Null out pointers give E_INVALIDARG; so does a BSTR out pointer that does
  // not point to null. Texts come back as new BSTRs (zero-length when empty).
  virtual HRESULT GetProxyType(ULONG* type) = 0;
  virtual HRESULT GetServer(BSTR* server) = 0;
  virtual HRESULT GetPort(USHORT* port) = 0;
  virtual HRESULT GetUser(BSTR* user) = 0;
  virtual HRESULT GetPassword(BSTR* password) = 0;

 protected:
  ~IProxyInfo() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IProxyInfo>) { return IID_IProxyInfo; }
