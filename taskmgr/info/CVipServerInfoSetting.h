#pragma once

// One VIP server resource as a client adds it to a task: a counted COM
// object answering IUnknown, IVipServerInfo and IVipServerInfoSetting, with
// a module lock while it lives. The texts are BSTRs, null until set; a
// getter hands out a copy of the same byte length, so embedded 0 characters
// survive. The file operators read it through the plain accessors.
//
// Threads: no affinity; one caller at a time.

#include <span>
#include <string>

#include "platform/com/BstrHolder.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "taskmgr/info/IVipServerInfo.h"

namespace QzTessary {

class CVipServerInfoSetting : public tessary::platform::ObjectRoot, public IVipServerInfoSetting {
 public:
  static constexpr ULONG kUrl = 0x01;
  static constexpr ULONG kReferenceUrl = 0x02;
  static constexpr ULONG kCookie = 0x04;
  static constexpr ULONG kResourceType = 0x08;
  static constexpr ULONG kMaxConnection = 0x10;
  static constexpr ULONG kUserAgent = 0x20;
  static constexpr ULONG kResourceLevel = 0x40;
  static constexpr ULONG kResourcePriority = 0x80;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new empty object with one reference; E_POINTER for a null out pointer.
  static HRESULT CreateInstance(IVipServerInfoSetting** out);

  // Copies every field of `source`, the field mask as it is.
  void CopyFrom(IVipServerInfo* source);
  // The URLs are equal code unit for code unit (case counts).
  bool IsSameUrl(IVipServerInfo* other);

  // "" for a text never set.
  std::u16string Url() const { return url_.ToU16String(); }
  std::u16string ReferenceUrl() const { return referenceUrl_.ToU16String(); }
  std::u16string Cookie() const { return cookie_.ToU16String(); }
  ULONG ResourceType() const { return resourceType_; }
  ULONG MaxConnection() const { return maxConnection_; }

  HRESULT GetFieldMask(ULONG* mask) override;
  HRESULT GetUrl(BSTR* url) override;
  HRESULT GetReferenceUrl(BSTR* url) override;
  HRESULT GetCookie(BSTR* cookie) override;
  HRESULT GetResourceType(ULONG* type) override;
  HRESULT GetMaxConnection(ULONG* count) override;
  HRESULT GetUserAgent(BSTR* agent) override;
  HRESULT GetResourceLevel(ULONG* level) override;
  HRESULT GetResourcePriority(ULONG* priority) override;
  HRESULT SetFieldMask(ULONG mask) override;
  HRESULT SetUrl(const WCHAR* url) override;
  HRESULT SetReferenceUrl(const WCHAR* url) override;
  HRESULT SetCookie(const WCHAR* cookie) override;
  HRESULT SetResourceType(ULONG type) override;
  HRESULT SetMaxConnection(ULONG count) override;
  HRESULT SetUserAgent(const WCHAR* agent) override;
  HRESULT SetResourceLevel(ULONG level) override;
  HRESULT SetResourcePriority(ULONG priority) override;

 private:
  HRESULT SetText(const WCHAR* text, tessary::platform::BstrHolder& field, ULONG bit);
  HRESULT SetNumber(ULONG value, ULONG& field, ULONG bit);

  ULONG fieldMask_ = 0;
  tessary::platform::BstrHolder url_, referenceUrl_, cookie_, userAgent_;
  ULONG resourceType_ = 0;
  ULONG maxConnection_ = 0;
  ULONG resourceLevel_ = 0;
  ULONG resourcePriority_ = 0;
};

}  // namespace QzTessary
