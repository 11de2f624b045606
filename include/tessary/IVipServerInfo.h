#pragma once

// One VIP server resource. IVipServerInfo reads, IVipServerInfoSetting
// writes; each setter but SetFieldMask also sets the field's bit in the
// mask. Declaration order is slot order (0-2 are IUnknown; the setter's
// slots follow the reader's).

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IVipServerInfo = tessary::platform::MakeGuid("{995251E2-74AC-47C8-92C4-32D5EEC0042E}");
inline constexpr IID IID_IVipServerInfoSetting =
    tessary::platform::MakeGuid("{4616832D-A818-4359-8ED8-8CDAC2386332}");

struct IVipServerInfo : IUnknown {
  virtual HRESULT GetFieldMask(ULONG* mask) = 0;
  virtual HRESULT GetUrl(BSTR* url) = 0;
  virtual HRESULT GetReferenceUrl(BSTR* url) = 0;
  virtual HRESULT GetCookie(BSTR* cookie) = 0;
  virtual HRESULT GetResourceType(ULONG* type) = 0;
  virtual HRESULT GetMaxConnection(ULONG* count) = 0;
  virtual HRESULT GetUserAgent(BSTR* agent) = 0;
  virtual HRESULT GetResourceLevel(ULONG* level) = 0;
  virtual HRESULT GetResourcePriority(ULONG* priority) = 0;

 protected:
  ~IVipServerInfo() = default;
};

struct IVipServerInfoSetting : IVipServerInfo {
  // Replaces the whole mask.
  virtual HRESULT SetFieldMask(ULONG mask) = 0;
  virtual HRESULT SetUrl(const WCHAR* url) = 0;
  virtual HRESULT SetReferenceUrl(const WCHAR* url) = 0;
  virtual HRESULT SetCookie(const WCHAR* cookie) = 0;
  virtual HRESULT SetResourceType(ULONG type) = 0;
  virtual HRESULT SetMaxConnection(ULONG count) = 0;
  virtual HRESULT SetUserAgent(const WCHAR* agent) = 0;
  virtual HRESULT SetResourceLevel(ULONG level) = 0;
  virtual HRESULT SetResourcePriority(ULONG priority) = 0;

 protected:
  ~IVipServerInfoSetting() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IVipServerInfo>) { return IID_IVipServerInfo; }
constexpr IID InterfaceIdOf(std::type_identity<IVipServerInfoSetting>) { return IID_IVipServerInfoSetting; }
