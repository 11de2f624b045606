#pragma once

// A proxy that the client may change. Owning thread only.

#include "tessary/IProxyInfo.h"

inline constexpr IID IID_IProxyInfoSetting =
    tessary::platform::MakeGuid("{8BAFFA5C-1875-4211-98CC-68C12B49794B}");

struct IProxyInfoSetting : IProxyInfo {
  // Stored as given; a type above 3 is refused only when the proxy is turned
  // into a record (KRN_E_INVALID_PROXY_TYPE).
  virtual HRESULT SetProxyType(ULONG type) = 0;
  // A null text gives E_INVALIDARG.
  virtual HRESULT SetServer(BSTR server) = 0;
  virtual HRESULT SetPort(USHORT port) = 0;
  virtual HRESULT SetUser(BSTR user) = 0;
  virtual HRESULT SetPassword(BSTR password) = 0;

 protected:
  ~IProxyInfoSetting() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IProxyInfoSetting>) { return IID_IProxyInfoSetting; }
