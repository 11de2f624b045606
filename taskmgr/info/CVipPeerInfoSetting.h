#pragma once

// One VIP peer resource as a client adds it to a task: a counted COM object
// answering IUnknown, IVipPeerInfo, IVipPeerInfoSetting and the null id
// (the object itself, no reference added). It holds a module lock while it
// lives. The file operators read it through the plain accessors.
//
// Threads: no affinity; one caller at a time.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "taskmgr/info/IVipPeerInfo.h"

namespace QzTessary {

class CVipPeerInfoSetting : public tessary::platform::ObjectRoot, public IVipPeerInfoSetting {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new empty object with one reference; E_POINTER for a null out pointer.
  static HRESULT CreateInstance(IVipPeerInfoSetting** out);

  // Copies every field of `source`; nothing when it is this object.
  void CopyFrom(IVipPeerInfo* source);
  // Same peer id (a missing one reads as zeros on the other side), resource
  // type, IP text and TCP port.
  bool IsSamePeer(IVipPeerInfo* other);
  // Whether a removal names this peer: a description that carries nothing
  // but a peer id (scripts remove peers by id) names every peer of that id;
  // any other is compared as by IsSamePeer.
  bool IsNamedByRemoval(IVipPeerInfo* removal);
  bool HasPeerId(const BYTE* peerId) const;

  USHORT TcpPort() const { return tcpPort_; }
  USHORT UdpPort() const { return udpPort_; }
  ULONG Ability() const { return ability_; }
  ULONG ResourceLevel() const { return resourceLevel_; }
  ULONG ResourcePriority() const { return resourcePriority_; }
  const std::u16string& Authentication() const { return authentication_; }
  ULONGLONG P2pId() const { return p2pId_; }

  HRESULT GetPeerId(BYTE* peerId) override;
  HRESULT GetIp(BSTR* ip) override;
  HRESULT GetTcpPort(USHORT* port) override;
  HRESULT GetUdpPort(USHORT* port) override;
  HRESULT GetAbility(ULONG* ability) override;
  HRESULT GetResourceOrigin(ULONG* origin) override;
  HRESULT GetResourceType(ULONG* type) override;
  HRESULT GetResourceLevel(ULONG* level) override;
  HRESULT GetResourceProirity(ULONG* priority) override;
  HRESULT GetRemoteTaskId(ULONGLONG* id) override;
  HRESULT GetUploadResourceType(ULONG* type) override;
  HRESULT GetAuthentication(BSTR* authentication) override;
  HRESULT GetP2pId(ULONGLONG* id) override;
  HRESULT SetPeerId(const BYTE* peerId) override;
  HRESULT SetIp(const WCHAR* ip) override;
  HRESULT SetTcpPort(USHORT port) override;
  HRESULT SetUdpPort(USHORT port) override;
  HRESULT SetAbility(ULONG ability) override;
  HRESULT SetResourceOrigin(ULONG origin) override;
  HRESULT SetResourceType(ULONG type) override;
  HRESULT SetResourceLevel(ULONG level) override;
  HRESULT SetResourceProirity(ULONG priority) override;
  HRESULT SetRemoteTaskId(ULONGLONG id) override;
  HRESULT SetUploadResourceType(ULONG type) override;
  HRESULT SetAuthentication(const WCHAR* authentication) override;
  HRESULT SetP2pId(ULONGLONG id) override;

 private:
  static constexpr size_t kPeerIdLength = 16;
  static constexpr ULONG kRemoteTaskIdSet = 1;

  std::vector<BYTE> peerId_;  // empty until set, then 16 bytes
  std::u16string ip_;
  USHORT tcpPort_ = 0;
  USHORT udpPort_ = 0;
  ULONG ability_ = 0;
  ULONG resourceOrigin_ = 0;
  ULONG resourceType_ = 0;
  ULONG resourceLevel_ = 0;
  ULONG resourcePriority_ = 0;
  ULONG uploadResourceType_ = 0;
  ULONGLONG remoteTaskId_ = 0;
  std::u16string authentication_;
  ULONGLONG p2pId_ = 0;
  ULONG flags_ = 0;
};

}  // namespace QzTessary
