#pragma once

// A URL taken apart: scheme, user, password, host, port, path and code
// page. IUrlInfo reads, IUrlInfoSetting writes (IP2spDownloadHelper's
// ParseUrl and MakeUrl turn one into the other). Declaration order is slot
// order (0-2 are IUnknown; the setter's slots follow the reader's).
//
// Threads: owning thread only. The getters hand out new BSTRs (their out
// pointers must point to null; E_OUTOFMEMORY without memory); the setters
// copy the text (null: E_INVALIDARG).

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IUrlInfo = tessary::platform::MakeGuid("{E4D3053A-8C8A-4679-BC56-99C68C82CB79}");
inline constexpr IID IID_IUrlInfoSetting = tessary::platform::MakeGuid("{89D5AA54-8CE8-4BA7-9C43-3F2CAA028A4D}");

struct IUrlInfo : IUnknown {
  virtual HRESULT GetSchema(BSTR* value) = 0;
  virtual HRESULT GetUser(BSTR* value) = 0;
  virtual HRESULT GetPassword(BSTR* value) = 0;
  virtual HRESULT GetHostName(BSTR* value) = 0;
  virtual HRESULT GetPort(USHORT* value) = 0;
  virtual HRESULT GetPath(BSTR* value) = 0;
  virtual HRESULT GetCodePage(ULONG* value) = 0;

 protected:
  ~IUrlInfo() = default;
};

struct IUrlInfoSetting : IUrlInfo {
  virtual HRESULT SetSchema(const WCHAR* value) = 0;
  virtual HRESULT SetUser(const WCHAR* value) = 0;
  virtual HRESULT SetPassword(const WCHAR* value) = 0;
  virtual HRESULT SetHostName(const WCHAR* value) = 0;
  virtual HRESULT SetPort(USHORT value) = 0;
  virtual HRESULT SetPath(const WCHAR* value) = 0;
  virtual HRESULT SetCodePage(ULONG value) = 0;

 protected:
  ~IUrlInfoSetting() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IUrlInfo>) { return IID_IUrlInfo; }
constexpr IID InterfaceIdOf(std::type_identity<IUrlInfoSetting>) { return IID_IUrlInfoSetting; }
