/*
 * Stores one peer's description in a COM object and decides whether two descriptions mean the same
 * peer. The setters fill the members one at a time, while CopyFrom takes them all from another
 * object through its getters. Comparison runs through IsSamePeer, with IsNamedByRemoval in front
 * of it for removals that give only an id. Two fields can be unset: the peer id, shown by an empty
 * vector, and the remote task id, shown by a bit in flags_. Their getters return E_FAIL in that
 * state.
 */
#include "taskmgr/info/CVipPeerInfoSetting.h"

#include <algorithm>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComObject.h"
#include "taskmgr/info/InfoSettingValues.h"

namespace QzTessary {

namespace {

// A text getter's result, a null BSTR read as the empty text.
std::u16string ReadText(HRESULT (IVipPeerInfo::*get)(BSTR*), IVipPeerInfo* info) {
  // Starts as null so that a getter which fails without writing gives the empty text.
  BSTR raw = nullptr;
  (info->*get)(&raw);
  tessary::platform::BstrHolder held;
  // The holder now owns the BSTR and frees it on return; the caller gets an independent copy.
  held.Attach(raw);
  return held.ToU16String();
}

}  // namespace

// The third entry serves the null id. What it hands out carries no added reference, so the
// receiver must not release it.
std::span<const tessary::platform::InterfaceEntry> CVipPeerInfoSetting::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CVipPeerInfoSetting, IVipPeerInfoSetting>(IID_IVipPeerInfo),
      tessary::platform::InterfaceEntryFor<CVipPeerInfoSetting, IVipPeerInfoSetting>(),
      tessary::platform::ImplementationEntry<CVipPeerInfoSetting>(),
  };
  return kMap;
}

HRESULT CVipPeerInfoSetting::CreateInstance(IVipPeerInfoSetting** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  tessary::platform::ComPtr<tessary::platform::ComObject<CVipPeerInfoSetting>> made;
  if (FAILED(tessary::platform::ComObject<CVipPeerInfoSetting>::Create(made))) return E_OUTOFMEMORY;
  *out = made.Detach();
  return S_OK;
}

void CVipPeerInfoSetting::CopyFrom(IVipPeerInfo* source) {
  // The cast makes both sides pointers to the same base, so that the addresses can be compared. A
  // null source leaves the object unchanged.
  if (source == nullptr || source == static_cast<IVipPeerInfo*>(this)) return;
  // The getter writes 16 bytes through a bare pointer, so the vector needs its full length
  // beforehand.
  peerId_.resize(kPeerIdLength);
  source->GetPeerId(peerId_.data());
  ip_ = ReadText(&IVipPeerInfo::GetIp, source);
  source->GetTcpPort(&tcpPort_);
  source->GetUdpPort(&udpPort_);
  source->GetAbility(&ability_);
  source->GetResourceOrigin(&resourceOrigin_);
  source->GetResourceType(&resourceType_);
  source->GetResourceLevel(&resourceLevel_);
  source->GetResourceProirity(&resourcePriority_);
  source->GetP2pId(&p2pId_);
  // The bit follows the source's answer in both directions. Without the clearing branch, an object
  // that once had a remote task id would go on reporting one after copying a source that has none.
  if (SUCCEEDED(source->GetRemoteTaskId(&remoteTaskId_))) {
    flags_ |= kRemoteTaskIdSet;
  } else {
    flags_ &= ~kRemoteTaskIdSet;
  }
  source->GetUploadResourceType(&uploadResourceType_);
  authentication_ = ReadText(&IVipPeerInfo::GetAuthentication, source);
}

bool CVipPeerInfoSetting::IsSamePeer(IVipPeerInfo* other) {
  // Identity comes first, because an object without a peer id would fail the HasPeerId test below
  // even against itself.
  if (other == static_cast<IVipPeerInfo*>(this)) return true;
  if (other == nullptr) return false;
  // The zeros stand in when the other side has no id. They match only a stored id of 16 zero
  // bytes, since an unset id on this side never matches.
  std::array<BYTE, kPeerIdLength> otherId{};
  other->GetPeerId(otherId.data());
  ULONG otherType = 0;
  other->GetResourceType(&otherType);
  const std::u16string otherIp = ReadText(&IVipPeerInfo::GetIp, other);
  USHORT otherPort = 0;
  other->GetTcpPort(&otherPort);
  return HasPeerId(otherId.data()) && resourceType_ == otherType && ip_ == otherIp && tcpPort_ == otherPort;
}

// Looks at the fields IsSamePeer compares. A removal with an id, type 0, TCP port 0 and no IP text
// matches on the id alone; one that also gives port 8080 must agree in all four.
bool CVipPeerInfoSetting::IsNamedByRemoval(IVipPeerInfo* removal) {
  if (removal == nullptr) return false;
  std::array<BYTE, kPeerIdLength> removalId{};
  ULONG type = 0;
  USHORT port = 0;
  const bool hasId = SUCCEEDED(removal->GetPeerId(removalId.data()));
  removal->GetResourceType(&type);
  removal->GetTcpPort(&port);
  // The IP text is fetched last, so the call and its allocation are skipped once an earlier
  // condition has failed.
  const bool idOnly = hasId && type == 0 && port == 0 && ReadText(&IVipPeerInfo::GetIp, removal).empty();
  return idOnly ? HasPeerId(removalId.data()) : IsSamePeer(removal);
}

// `peerId` must point to 16 bytes. The size test comes first, so an unset id gives false without
// reading them.
bool CVipPeerInfoSetting::HasPeerId(const BYTE* peerId) const {
  return peerId_.size() == kPeerIdLength && std::equal(peerId_.begin(), peerId_.end(), peerId);
}

HRESULT CVipPeerInfoSetting::GetPeerId(BYTE* peerId) {
  if (peerId == nullptr) return E_INVALIDARG;
  // An unset id is reported as a failure and the buffer stays untouched, which lets
  // IsNamedByRemoval tell a missing id from one made of zeros.
  if (peerId_.empty()) return E_FAIL;
  std::copy(peerId_.begin(), peerId_.end(), peerId);
  return S_OK;
}

HRESULT CVipPeerInfoSetting::GetIp(BSTR* ip) { return CopyTextOut(ip_, ip); }
HRESULT CVipPeerInfoSetting::GetTcpPort(USHORT* port) { return CopyValueOut(tcpPort_, port); }
HRESULT CVipPeerInfoSetting::GetUdpPort(USHORT* port) { return CopyValueOut(udpPort_, port); }
HRESULT CVipPeerInfoSetting::GetAbility(ULONG* ability) { return CopyValueOut(ability_, ability); }
HRESULT CVipPeerInfoSetting::GetResourceOrigin(ULONG* origin) { return CopyValueOut(resourceOrigin_, origin); }
HRESULT CVipPeerInfoSetting::GetResourceType(ULONG* type) { return CopyValueOut(resourceType_, type); }
HRESULT CVipPeerInfoSetting::GetResourceLevel(ULONG* level) { return CopyValueOut(resourceLevel_, level); }
HRESULT CVipPeerInfoSetting::GetResourceProirity(ULONG* priority) {
  return CopyValueOut(resourcePriority_, priority);
}

HRESULT CVipPeerInfoSetting::GetRemoteTaskId(ULONGLONG* id) {
  if (id == nullptr) return E_INVALIDARG;
  // The flag decides, not the value, so a remote task id of 0 that was set explicitly is returned
  // with S_OK.
  if ((flags_ & kRemoteTaskIdSet) == 0) return E_FAIL;
  *id = remoteTaskId_;
  return S_OK;
}

HRESULT CVipPeerInfoSetting::GetUploadResourceType(ULONG* type) { return CopyValueOut(uploadResourceType_, type); }
HRESULT CVipPeerInfoSetting::GetAuthentication(BSTR* authentication) {
  return CopyTextOut(authentication_, authentication);
}
HRESULT CVipPeerInfoSetting::GetP2pId(ULONGLONG* id) { return CopyValueOut(p2pId_, id); }

HRESULT CVipPeerInfoSetting::SetPeerId(const BYTE* peerId) {
  if (peerId == nullptr) return E_INVALIDARG;
  // Takes exactly 16 bytes from the caller, which keeps the vector either empty or at full length.
  peerId_.assign(peerId, peerId + kPeerIdLength);
  return S_OK;
}

HRESULT CVipPeerInfoSetting::SetIp(const WCHAR* ip) { return StoreText(ip, ip_); }
HRESULT CVipPeerInfoSetting::SetTcpPort(USHORT port) { return StoreValue(port, tcpPort_); }
HRESULT CVipPeerInfoSetting::SetUdpPort(USHORT port) { return StoreValue(port, udpPort_); }
HRESULT CVipPeerInfoSetting::SetAbility(ULONG ability) { return StoreValue(ability, ability_); }
HRESULT CVipPeerInfoSetting::SetResourceOrigin(ULONG origin) { return StoreValue(origin, resourceOrigin_); }
HRESULT CVipPeerInfoSetting::SetResourceType(ULONG type) { return StoreValue(type, resourceType_); }
HRESULT CVipPeerInfoSetting::SetResourceLevel(ULONG level) { return StoreValue(level, resourceLevel_); }
HRESULT CVipPeerInfoSetting::SetResourceProirity(ULONG priority) { return StoreValue(priority, resourcePriority_); }

HRESULT CVipPeerInfoSetting::SetRemoteTaskId(ULONGLONG id) {
  remoteTaskId_ = id;
  // Must go with every store of the id, or GetRemoteTaskId would keep failing. Among the setters
  // none clears the bit again; only CopyFrom does.
  flags_ |= kRemoteTaskIdSet;
  return S_OK;
}

HRESULT CVipPeerInfoSetting::SetUploadResourceType(ULONG type) { return StoreValue(type, uploadResourceType_); }
HRESULT CVipPeerInfoSetting::SetAuthentication(const WCHAR* authentication) {
  return StoreTextOrEmpty(authentication, authentication_);
}
HRESULT CVipPeerInfoSetting::SetP2pId(ULONGLONG id) { return StoreValue(id, p2pId_); }

}  // namespace QzTessary
