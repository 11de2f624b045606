#pragma once

// One VIP peer resource. IVipPeerInfo reads, IVipPeerInfoSetting writes.
// Declaration order is slot order (0-2 are IUnknown; the setter's slots
// follow the reader's). The "Proirity" spelling is the interface's own.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IVipPeerInfo = tessary::platform::MakeGuid("{42180294-1549-4D41-A794-58B6BCB94DAD}");
inline constexpr IID IID_IVipPeerInfoSetting = tessary::platform::MakeGuid("{30BEDFFD-7A2B-4D07-BF9C-2E2D98202613}");

struct IVipPeerInfo : IUnknown {
  // E_FAIL until a peer id is set.
  virtual HRESULT GetPeerId(BYTE* peerId) = 0;
  virtual HRESULT GetIp(BSTR* ip) = 0;
  virtual HRESULT GetTcpPort(USHORT* port) = 0;
  virtual HRESULT GetUdpPort(USHORT* port) = 0;
  virtual HRESULT GetAbility(ULONG* ability) = 0;
  virtual HRESULT GetResourceOrigin(ULONG* origin) = 0;
  virtual HRESULT GetResourceType(ULONG* type) = 0;
  virtual HRESULT GetResourceLevel(ULONG* level) = 0;
  virtual HRESULT GetResourceProirity(ULONG* priority) = 0;
  // E_FAIL until a remote task id is set, whatever its value.
  virtual HRESULT GetRemoteTaskId(ULONGLONG* id) = 0;
  virtual HRESULT GetUploadResourceType(ULONG* type) = 0;
  virtual HRESULT GetAuthentication(BSTR* authentication) = 0;
  virtual HRESULT GetP2pId(ULONGLONG* id) = 0;

 protected:
  ~IVipPeerInfo() = default;
};

struct IVipPeerInfoSetting : IVipPeerInfo {
  // Exactly 16 bytes.
  virtual HRESULT SetPeerId(const BYTE* peerId) = 0;
  virtual HRESULT SetIp(const WCHAR* ip) = 0;
  virtual HRESULT SetTcpPort(USHORT port) = 0;
  virtual HRESULT SetUdpPort(USHORT port) = 0;
  virtual HRESULT SetAbility(ULONG ability) = 0;
  virtual HRESULT SetResourceOrigin(ULONG origin) = 0;
  virtual HRESULT SetResourceType(ULONG type) = 0;
  virtual HRESULT SetResourceLevel(ULONG level) = 0;
  virtual HRESULT SetResourceProirity(ULONG priority) = 0;
  virtual HRESULT SetRemoteTaskId(ULONGLONG id) = 0;
  virtual HRESULT SetUploadResourceType(ULONG type) = 0;
  virtual HRESULT SetAuthentication(const WCHAR* authentication) = 0;
  virtual HRESULT SetP2pId(ULONGLONG id) = 0;

 protected:
  ~IVipPeerInfoSetting() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IVipPeerInfo>) { return IID_IVipPeerInfo; }
constexpr IID InterfaceIdOf(std::type_identity<IVipPeerInfoSetting>) { return IID_IVipPeerInfoSetting; }
